// Starts a program that calls what Windows lacks through delay-loading, reads the report it shows,
// presses OK, and checks the status it ends with. The program's path is the first argument.
#include "SystemMessageBoxes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

std::wstring programPath;

struct Failure {
  const wchar_t* argument;
  const wchar_t* report;
  DWORD status;
};

void PrintTo(const Failure& failure, std::ostream* out) {
  *out << testing::PrintToString(std::wstring(failure.argument));
}

// The message box the process shows, once it shows one.
HWND WaitForMessageBox(DWORD processId) {
  return WaitForSystemMessageBox([processId](HWND box) {
    DWORD owner = 0;
    GetWindowThreadProcessId(box, &owner);
    return owner == processId;
  });
}

class DelayLoadFailure : public testing::TestWithParam<Failure> {};

TEST_P(DelayLoadFailure, IsReportedAndEndsTheProgram) {
  const Failure& failure = GetParam();
  std::wstring commandLine = L"\"" + programPath + L"\" " + failure.argument;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &process))
      << GetLastError();

  if (const HWND box = WaitForMessageBox(process.dwProcessId); box != nullptr) {
    EXPECT_EQ(MessageBoxText(box), failure.report);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  } else {
    ADD_FAILURE() << "no report";
  }
  DWORD status = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, 20'000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &status);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  EXPECT_EQ(status, failure.status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// The statuses are those that Windows' loader gives a program whose imports fail, never those of
// the delay-load helper's own exception: the report ended the program, not the exception.
INSTANTIATE_TEST_SUITE_P(
    , DelayLoadFailure,
    testing::Values(
        Failure{L"function",
                L"user32.dll has no function QuorvaneAbsentFunction, which this program needs.",
                STATUS_ENTRYPOINT_NOT_FOUND},
        Failure{
            L"library",
            L"Windows could not load quorvane-absent.dll (error 126), which this program needs.",
            STATUS_DLL_NOT_FOUND},
        Failure{
            L"\"library before user32\"",
            L"Windows could not load quorvane-absent.dll (error 126), which this program needs.",
            STATUS_DLL_NOT_FOUND}));

}  // namespace

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    fprintf(stderr, "usage: windows_delay_load_failure_test PROGRAM\n");
    return 2;
  }
  programPath = argv[1];
  return RUN_ALL_TESTS();
}
