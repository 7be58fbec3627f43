// Editor texts in the user's language: language files "language/*.ini" beside the
// editor (sections "Language" and "STRINGS"), one key per English text. Texts that a
// file lacks are collected in a per-user copy of that file, never in the program's
// folder, so a translator finds every text the editor has shown.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tuvo {

// The chosen language file (name without folder); empty = English.
const std::string& CurrentLanguageFile();
void SetCurrentLanguageFile(const std::string& fileName);

// Folders searched for language files, first match wins. By default
// <program folder>/language, then <program folder>/../bin/language (the build tree
// keeps the shipped files there).
std::vector<std::string> LanguageFolders();
void SetLanguageFolders(std::vector<std::string> folders);  // empty restores the default

// Folder of the per-user copies (default <config home>/Screen Tuvo Design/language).
std::string UserLanguageFolder();
void SetUserLanguageFolder(std::string folder);  // empty restores the default

// The translation of Text from Section, or Text exactly as passed.
std::string TranslateText(const std::string& text, const std::string& section = "STRINGS");

// Pairs (display text, file name without folder), in folder then name order.
using LanguageList = std::vector<std::pair<std::string, std::string>>;
void ListLanguages(LanguageList& list);
// Adds the pair of one language file; a file without "Name" and "Author" or that
// cannot be read adds nothing.
void AddLanguageFile(const std::string& fileName, LanguageList& list);

// How an English text is written as a key: unchanged unless it holds "=", a line
// break, or begins with ";", "[" or "\" (which would break the file or read back as
// something else); those are written as "\" + the text with "\" "=" CR LF escaped.
std::string EscapeIniKey(const std::string& text);
std::string UnescapeIniKey(const std::string& key);

// Writes the texts collected since the last write into the per-user copy, all at
// once, replacing the copy only when the whole new copy is written. Done by itself
// after each step of the event loop that added texts, when the language changes and
// at exit. False when the write failed (the copy is unchanged and the texts are kept).
bool FlushTranslationCopy();

// Forgets what was read so the next lookup reads the file again (tests); the
// collected texts are written first.
void ResetTranslationCache();

}  // namespace tuvo
