// Code the program loads only when it needs it (the wizard and its Qt), from
// a shared object that stands at a fixed place relative to the program's own
// executable: never from a path the environment or a command line gives.
#pragma once

#include <bit>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// An open shared object; it is closed when the handle goes. Its code stays
// mapped after that, because threads its libraries started may outlive it.
class LoadableModule {
  public:
    LoadableModule() = default;
    explicit LoadableModule(void* opened) : handle(opened) {}
    ~LoadableModule();
    LoadableModule(LoadableModule&& other) noexcept;
    LoadableModule& operator=(LoadableModule&& other) noexcept;
    LoadableModule(const LoadableModule&) = delete;
    LoadableModule& operator=(const LoadableModule&) = delete;

    bool loaded() const { return handle != nullptr; }

    // The exported function of that name, as Function (a function type), or
    // nullptr with the loader's reason in failure.
    template <class Function>
    Function* FindFunction(const char* name, std::string& failure) const {
        return std::bit_cast<Function*>(FindSymbol(name, failure));
    }

  private:
    void* FindSymbol(const char* name, std::string& failure) const;

    void* handle = nullptr;
};

struct ModuleLoad {
    LoadableModule module;  // not loaded when the load failed
    std::string failure;    // why not, in the loader's words
};

// Loads the module at the first of places (paths relative to the directory
// of the program's executable, its links resolved) where a file stands.
// When none stands anywhere, failure gives the loader's reason for each.
[[nodiscard]] ModuleLoad LoadModuleBesideProgram(std::span<const std::string_view> places);

}  // namespace platform
