#include "Application.h"
#include "Unit1.h"

#ifdef _WIN32
#include "SystemDlls.h"
#endif

int main(int, char* argv[]) {
#ifdef _WIN32
  LoadDllsFromSystem32Only();  // before Qt or anything else loads a DLL
#endif
  int qtArgc = 1;  // arguments change nothing, Qt's own (-style, -geometry, -reverse...) included
  Application application(qtArgc, argv);
  return RunMainForm(application, Form1);
}
