#include <QApplication>

#include "editor/data_module.h"
#include "editor/main_window.h"
#include "editor/progress_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tuvo::CreateDM();
  QStringList args = QApplication::arguments();
  args.removeFirst();
  tuvo::TfmTuvo window(args);
  window.show();
  return app.exec();
}
