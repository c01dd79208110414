// Shared objects on Linux: dlopen and dlsym, at places found from
// /proc/self/exe.
#include "platform/loadable_module.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace platform {
namespace {

constexpr std::string_view kParent = "../";

// The directory of the running executable, its links resolved, without a
// trailing slash; nothing with the reason when it cannot be found.
std::optional<std::string> ProgramDirectory(std::string& failure) {
    const std::unique_ptr<char, decltype(&free)> resolved(realpath("/proc/self/exe", nullptr),
                                                          free);
    if (resolved == nullptr) {
        failure = std::string("the program's own location is unknown: /proc/self/exe: ") +
                  strerror(errno);
        return std::nullopt;
    }
    std::string directory(resolved.get());
    directory.erase(directory.rfind('/'));
    return directory;
}

// directory/place, each leading "../" of place taken off directory.
std::string PlaceBelow(std::string directory, std::string_view place) {
    while (place.starts_with(kParent)) {
        place.remove_prefix(kParent.size());
        const size_t slash = directory.rfind('/');
        directory.erase(slash == std::string::npos ? 0 : slash);
    }
    return directory + "/" + std::string(place);
}

bool Stands(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::string LoaderFailure() {
    const char* reason = dlerror();
    return reason == nullptr ? "unknown failure" : reason;
}

}  // namespace

LoadableModule::~LoadableModule() {
    if (handle != nullptr)
        dlclose(handle);
}

LoadableModule::LoadableModule(LoadableModule&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)) {}

LoadableModule& LoadableModule::operator=(LoadableModule&& other) noexcept {
    if (this != &other) {
        if (handle != nullptr)
            dlclose(handle);
        handle = std::exchange(other.handle, nullptr);
    }
    return *this;
}

void* LoadableModule::FindSymbol(const char* name, std::string& failure) const {
    if (handle == nullptr) {
        failure = "no module is loaded";
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr)
        failure = LoaderFailure();
    return symbol;
}

ModuleLoad LoadModuleBesideProgram(std::span<const std::string_view> places) {
    ModuleLoad load;
    const std::optional<std::string> directory = ProgramDirectory(load.failure);
    if (!directory)
        return load;
    for (const std::string_view place : places) {
        const std::string path = PlaceBelow(*directory, place);
        // Lazy binding would end the program at the first missing symbol,
        // long after the choice to run the wizard.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle != nullptr) {
            load.module = LoadableModule(handle);
            load.failure.clear();
            return load;
        }
        const std::string reason = LoaderFailure();
        if (Stands(path)) {
            load.failure = reason;
            return load;
        }
        load.failure += (load.failure.empty() ? "" : "; ") + reason;
    }
    return load;
}

}  // namespace platform
