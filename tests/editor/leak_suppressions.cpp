// Font and display libraries keep caches for the whole process; the sanitizer
// build would report them after every widget test.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libfreetype\nleak:libdbus\nleak:libglib\nleak:libQt6DBus\n";
}
