// The alarm command on Windows: cmd.exe runs it, with the facts added to a copy of this
// process's environment.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dnc/alarm_command.h"
#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"

namespace ncferry::dnc {

namespace {

std::wstring_view NameOf(std::wstring_view entry) {
    // Entries such as "=C:=C:\work" keep a drive's folder; their name starts with the '='.
    const auto equals = entry.find(L'=', 1);
    return entry.substr(0, equals);
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// This process's environment with `extra` ("NAME=value") in place of variables of the same
// name (Windows names ignore case), sorted by name as the system keeps it.
std::vector<wchar_t> EnvironmentBlock(const std::vector<std::string>& extra) {
    std::vector<std::wstring> entries;
    for (const auto& e : extra) entries.push_back(platform::Widen(e));
    const std::size_t ours = entries.size();
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* e = block; *e != L'\0'; e += std::wcslen(e) + 1) {
            const std::wstring_view entry(e);
            const bool replaced =
                std::any_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(ours),
                            [&](const std::wstring& x) { return SameName(NameOf(x), NameOf(entry)); });
            if (!replaced) entries.emplace_back(entry);
        }
        ::FreeEnvironmentStringsW(block);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const auto x = NameOf(a);
        const auto y = NameOf(b);
        return ::CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                      static_cast<int>(y.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::vector<wchar_t> out;
    for (const auto& e : entries) {
        out.insert(out.end(), e.begin(), e.end());
        out.push_back(L'\0');
    }
    out.push_back(L'\0');
    return out;
}

// Inheritable copies of this process's standard handles, closed with this object: the command
// writes where the tool writes, as it does under /bin/sh, and inherits nothing else.
class StandardHandles {
  public:
    StandardHandles() {
        const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        for (int i = 0; i < 3; ++i) {
            const HANDLE h = ::GetStdHandle(which[i]);
            if (h == nullptr || h == INVALID_HANDLE_VALUE) continue;
            HANDLE copy = nullptr;
            if (::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, 0, TRUE,
                                  DUPLICATE_SAME_ACCESS)) {
                copies_[i].Reset(copy);
            }
        }
    }
    // The copy of one, null when there is none.
    HANDLE operator[](int i) const { return copies_[i].Valid() ? copies_[i].Get() : nullptr; }
    std::vector<HANDLE> List() const {
        std::vector<HANDLE> out;
        for (const UniqueHandle& h : copies_) {
            if (h.Valid()) out.push_back(h.Get());
        }
        return out;
    }

  private:
    UniqueHandle copies_[3];
};

}  // namespace

bool StartAlarmCommand(const std::string& command, const std::vector<std::string>& env,
                       std::string& error) {
    const auto fail = [&](DWORD code) {
        error = platform::SystemMessage(code);
        return false;
    };
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return fail(::GetLastError());
    // The full path, so no cmd.exe of the current folder or the PATH is run instead.
    const std::wstring shell = std::wstring(system, length) + L"\\cmd.exe";
    // /s: everything between the first and the last quote is the command, as typed; /d: no
    // AutoRun commands of the registry first.
    std::wstring line = L"cmd.exe /d /s /c \"" + platform::Widen(command) + L"\"";
    std::vector<wchar_t> environment = EnvironmentBlock(env);

    const StandardHandles handles;
    std::vector<HANDLE> inherited = handles.List();
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return fail(::GetLastError());
    const bool listed =
        inherited.empty() ||
        ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                    inherited.data(), inherited.size() * sizeof(HANDLE), nullptr,
                                    nullptr);
    if (!listed) {
        const DWORD code = ::GetLastError();
        ::DeleteProcThreadAttributeList(attributes);
        return fail(code);
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles[0];
    startup.StartupInfo.hStdOutput = handles[1];
    startup.StartupInfo.hStdError = handles[2];
    if (!inherited.empty()) startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(
        shell.c_str(), line.data(), nullptr, nullptr, inherited.empty() ? FALSE : TRUE,
        CREATE_UNICODE_ENVIRONMENT | (inherited.empty() ? 0 : EXTENDED_STARTUPINFO_PRESENT),
        environment.data(), nullptr, &startup.StartupInfo, &process);
    const DWORD code = ::GetLastError();
    ::DeleteProcThreadAttributeList(attributes);
    if (!started) return fail(code);
    // Not waited for. Windows keeps no zombies: closing the handles is all the reaping there is.
    const UniqueHandle thread(process.hThread);
    const UniqueHandle child(process.hProcess);
    return true;
}

}  // namespace ncferry::dnc
