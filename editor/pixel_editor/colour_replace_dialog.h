// "Replace a color": the colours and options of a colour replacement in the frame
// pixel editor. The caller sets the colours and the boxes, runs it and reads them back.
#pragma once

#include <QDialog>

#include "util/colors.h"

class QCheckBox;
class QPushButton;

namespace tuvo {

class TColourSwatch;

class TfmColorReplace : public QDialog {
  Q_OBJECT
 public:
  explicit TfmColorReplace(QWidget* parent = nullptr);

  // Screen colours.
  void SetFromColour(TColor colour);
  void SetToColour(TColor colour);
  TColor FromColour() const;
  TColor ToColour() const;

  TColourSwatch* Shape1 = nullptr;  // From: set by the caller only
  TColourSwatch* Shape2 = nullptr;  // To: a click chooses it
  QCheckBox* CBTrans1 = nullptr;
  QCheckBox* CBTrans2 = nullptr;
  QCheckBox* CBAntiAlias = nullptr;
  QCheckBox* CBApplyAll = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace tuvo
