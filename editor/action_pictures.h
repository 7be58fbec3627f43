// The editor's built-in pictures, drawn at start-up; their positions in DM.ImageList.
#pragma once

#include <QIcon>

namespace tuvo {

enum ImageIndex : int {
  iiNew = 0,
  iiWizard,
  iiOpen,
  iiClose,
  iiImport,
  iiSave,
  iiSaveAs,
  iiSaveAll,
  iiSaveOld,
  iiExit,
  iiUndo,
  iiAddFrames,
  iiAddURL,
  iiModifyAction,
  iiResizeCanvas,
  iiCut,
  iiCopy,
  iiPaste,
  iiDelete,
  iiGlobalSetting,
  iiMoveLeft,
  iiMoveRight,
  iiProperties,
  iiPreview,
  iiPreviewSCR,
  iiClosePreview,
  iiBuild,
  iiImportExecutable,
  iiSortByName,
  iiSortByTools,
  iiFlipHorizontal,
  iiFlipVertical,
  iiFlipFrameHorizontal,
  iiFlipFrameVertical,
  iiAddAnimation,
  iiScript = 35,  // a frame with a script (thumbnails)
  iiDeleteEvent,
  iiModifyEvent,
  iiCopyEvent,
  iiAddSound,
  iiRemoveSound,
  iiHelp,
  iiUpdateHelp,
  iiLineOk = 43,     // a script line that passes its check
  iiLineError = 44,  // a script line with an error
  iiWelcome,
  iiWeb,
  iiAbout,
  iiLanguage,
  iiFolder,
  iiFile,
  iiPlay,
  iiStop,
  iiVariable,
  iiMenu,
  iiForm,
  iiPlaylist,
  iiCursor,
  iiPicture,
  iiText,
  iiOption,
  iiBreakpoint,
  iiFrame,
  iiSound = 63,  // a frame with sounds (thumbnails)
  iiMusic,
  iiEvent,
  kBuiltInImageCount = 66,  // animation-group pictures follow at 66 + group
};

// The picture at a built-in index (an empty icon outside the range).
QIcon DrawBuiltInPicture(int index);

}  // namespace tuvo
