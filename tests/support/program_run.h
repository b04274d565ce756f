// The program run with both standard streams redirected: its input from a
// file of the given bytes, its output into a file, and only the given
// environment strings. On Windows the program is the .exe, started by
// CreateProcess (under wine, the Unix root is drive Z).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

struct ProgramRun {
  std::string output;
  long status = -1;
};

inline std::string fileContents(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

#ifdef _WIN32

// A Unix path of the build as Windows names it under wine.
inline std::wstring windowsPath(const std::string& path) {
  std::wstring name = path.starts_with("/") ? L"Z:" : L"";
  for (const char c : path) name.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return name;
}

// Starts `path` with these standard streams (its error stream that of its
// output), inheriting the handles; `environment` a block, or the caller's.
inline bool startWithStreams(const std::wstring& path, HANDLE input, HANDLE output, DWORD flags,
                             wchar_t* environment, PROCESS_INFORMATION& process) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  std::wstring commandLine = L"\"" + path + L"\"";
  return CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                        environment, nullptr, &startup, &process) != 0;
}

inline ProgramRun runProgram(const std::string& program, const std::string& input,
                             const std::vector<std::string>& environment = {}) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  wchar_t in[MAX_PATH];
  wchar_t out[MAX_PATH];
  GetTempFileNameW(folder, L"mvq", 0, in);
  GetTempFileNameW(folder, L"mvq", 0, out);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inFile = CreateFileW(in, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  DWORD written = 0;
  WriteFile(inFile, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  SetFilePointer(inFile, 0, nullptr, FILE_BEGIN);
  HANDLE outFile = CreateFileW(out, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_TEMPORARY, nullptr);
  std::wstring block;
  for (const std::string& entry : environment) {
    block.append(entry.begin(), entry.end());
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  PROCESS_INFORMATION process{};
  ProgramRun run;
  if (startWithStreams(windowsPath(program), inFile, outFile,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(), process)) {
    WaitForSingleObject(process.hProcess, 60000);
    DWORD status = 0;
    if (GetExitCodeProcess(process.hProcess, &status) && status != STILL_ACTIVE) {
      run.status = static_cast<long>(status);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(inFile);
  CloseHandle(outFile);
  std::wstring outName(out);
  run.output = fileContents(std::string(outName.begin(), outName.end()));
  DeleteFileW(in);
  DeleteFileW(out);
  return run;
}

#else

inline ProgramRun runProgram(const std::string& program, const std::string& input,
                             const std::vector<std::string>& environment = {}) {
  char dir[] = "/tmp/mvq-e2e-XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string in = std::string(dir) + "/in";
  const std::string out = std::string(dir) + "/out";
  std::ofstream(in, std::ios::binary) << input;
  std::string command = "env -i";
  for (const std::string& entry : environment) command += " '" + entry + "'";
  command += " '" + program + "' < '" + in + "' > '" + out + "' 2>/dev/null";
  ProgramRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = fileContents(out);
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  return run;
}

#endif

}  // namespace test_support
