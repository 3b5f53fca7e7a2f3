// SPDX-License-Identifier: MIT
// Another program holding a file for a while, as a virus scanner or a
// thumbnail viewer does: opens PATH for reading with the sharing SHARING
// names (read-write, the default, shares reading and writing but not
// deletion; read-delete shares reading and deletion; none shares nothing;
// pending shares reading and deletion and marks the file for deletion, so
// that it stays, pending deletion, until closed), signals the named event
// READY, then keeps the file open until the named
// event RELEASE is signalled or MILLISECONDS have passed.
//
//   zelvo_file_holder PATH READY RELEASE MILLISECONDS [SHARING]
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t **argv) {
  if (argc != 5 && argc != 6) {
    return 2;
  }
  DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const bool pending = argc == 6 && std::wcscmp(argv[5], L"pending") == 0;
  if (pending || (argc == 6 && std::wcscmp(argv[5], L"read-delete") == 0)) {
    sharing = FILE_SHARE_READ | FILE_SHARE_DELETE;
  } else if (argc == 6 && std::wcscmp(argv[5], L"none") == 0) {
    sharing = 0;
  } else if (argc == 6 && std::wcscmp(argv[5], L"read-write") != 0) {
    return 2;
  }
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ | (pending ? DELETE : 0), sharing, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The classic disposition, not the POSIX one: the name stays meanwhile.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (pending &&
      !SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
    return 1;
  }
  const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
  const HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
  if (file == INVALID_HANDLE_VALUE || ready == nullptr || release == nullptr) {
    return 1;
  }
  SetEvent(ready);
  WaitForSingleObject(release, static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10)));
  CloseHandle(file);
  return 0;
}
