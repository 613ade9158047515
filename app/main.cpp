#include "Application.h"
#include "Unit1.h"

int main(int, char* argv[]) {
  ChooseDisplayPlatform();
  int qtArgc = 1;  // arguments change nothing, Qt's own (-style, -geometry, -reverse...) included
  Application application(qtArgc, argv);
  return RunMainForm(application, Form1);
}
