// A stand-in for the project window's dialogs: each answer is a function the test
// sets; unset ones answer "cancelled". Installed for its lifetime.
#pragma once

#include <functional>

#include "editor/project_dialogs.h"

namespace tuvo::test {

// Routes each dialog call to a std::function that the test may assign, so editor code that asks
// the user something can run without a window. Construction registers the object through
// SetProjectDialogs and keeps the pointer that call returns; destruction registers that pointer
// again. Nested fakes must therefore end in reverse order of creation, as ordinary locals do.
// Calls with a single choice struct and a bool result go through Run, while the others repeat its
// steps by hand.
struct FakeProjectDialogs : IProjectDialogs {
  FakeProjectDialogs() : previous(SetProjectDialogs(this)) {}
  ~FakeProjectDialogs() override { SetProjectDialogs(previous); }
  // A copy would share the same previous pointer, and its destructor would reinstall that pointer
  // while the first fake was still in use.
  FakeProjectDialogs(const FakeProjectDialogs&) = delete;
  FakeProjectDialogs& operator=(const FakeProjectDialogs&) = delete;

  // Handlers get the caller's choice by reference, so what they write to it is what the caller
  // sees; the parent widget is not passed on.
  std::function<bool(TAddFramesChoice&)> addFrames;
  std::function<bool(const std::string& caption, std::string& url)> enterURL;
  std::function<bool(TAddAnimationChoice&)> addAnimation;
  std::function<bool(TResourcesImportChoice&)> resourcesImport;
  std::function<bool(TStartPositionChoice&)> selectPosition;
  std::function<bool(TMovementChoice&)> selectMovement;
  std::function<bool(THotspotChoice&)> selectHotspot;
  std::function<TAddSoundAnswer(TAddSoundChoice&)> addSound;
  std::function<bool(TAssignSoundChoice&)> assignSound;
  std::function<bool(TMenuItemChoice&)> editMenuItem;
  std::function<bool(TPlaylistChoice&)> editPlaylist;
  std::function<bool(TVariableChoice&)> editVariable;
  std::function<bool(TFramePictureChoice&)> editFramePicture;
  std::function<bool(TResizeCanvasChoice&)> resizeCanvas;
  std::function<bool(TScriptEditorChoice&)> editScript;
  std::function<bool(TFormDesignerChoice&)> designForm;
  std::function<void(TTuvoForm&)> previewForm;
  std::function<void(TfmProject&, int32_t& tag)> chooseScript;
  std::function<bool(TKPFEditor&, std::string& name, int32_t colour, std::vector<uint8_t>& records)> convertForm;
  // Raised before the handler runs and also when none is set, so a handler already sees its own
  // call counted.
  int opened = 0;  // calls of any dialog

  bool AddFrames(QWidget*, TAddFramesChoice& c) override { return Run(addFrames, c); }
  bool EnterURL(QWidget*, const std::string& caption, std::string& url) override {
    ++opened;
    return enterURL && enterURL(caption, url);
  }
  bool AddAnimation(QWidget*, TAddAnimationChoice& c) override { return Run(addAnimation, c); }
  bool ResourcesImport(QWidget*, TResourcesImportChoice& c) override { return Run(resourcesImport, c); }
  bool SelectPosition(QWidget*, TStartPositionChoice& c) override { return Run(selectPosition, c); }
  bool SelectMovement(QWidget*, TMovementChoice& c) override { return Run(selectMovement, c); }
  bool SelectHotspot(QWidget*, THotspotChoice& c) override { return Run(selectHotspot, c); }
  TAddSoundAnswer AddSound(QWidget*, TAddSoundChoice& c) override {
    ++opened;
    return addSound ? addSound(c) : TAddSoundAnswer::Cancel;
  }
  bool AssignSound(QWidget*, TAssignSoundChoice& c) override { return Run(assignSound, c); }
  bool EditMenuItem(QWidget*, TMenuItemChoice& c) override { return Run(editMenuItem, c); }
  bool EditPlaylist(QWidget*, TPlaylistChoice& c) override { return Run(editPlaylist, c); }
  bool EditVariable(QWidget*, TVariableChoice& c) override { return Run(editVariable, c); }
  bool EditFramePicture(QWidget*, TFramePictureChoice& c) override { return Run(editFramePicture, c); }
  bool ResizeCanvas(QWidget*, TResizeCanvasChoice& c) override { return Run(resizeCanvas, c); }
  bool EditScript(QWidget*, TScriptEditorChoice& c) override { return Run(editScript, c); }
  bool DesignForm(QWidget*, TFormDesignerChoice& c) override { return Run(designForm, c); }
  void PreviewForm(QWidget*, TKPFEditor&, TTuvoForm& form) override {
    ++opened;
    if (previewForm) previewForm(form);
  }
  void ChooseScript(TfmProject& window, int32_t& tag) override {
    ++opened;
    // There is no result to signal a cancel, so an unset handler writes 0: a tag of 7 comes back
    // as 0. A handler that leaves the tag alone keeps the 7.
    if (chooseScript) chooseScript(window, tag); else tag = 0;
  }
  bool ConvertForm(QWidget*, TKPFEditor& e, std::string& name, int32_t colour, std::vector<uint8_t>& records) override {
    ++opened;
    return convertForm && convertForm(e, name, colour, records);
  }

 private:
  template <typename F, typename C>
  bool Run(const F& f, C& choice) {
    ++opened;
    // Testing f first matters because calling an empty std::function throws
    // std::bad_function_call; the choice then stays untouched.
    return f && f(choice);
  }
  // Declared last so that it is initialised last: the handlers and the counter already exist when
  // the constructor registers this object.
  IProjectDialogs* previous;
};

}  // namespace tuvo::test
