// libcurl is opened on first use instead of being linked: its TLS, LDAP,
// Kerberos and SSH dependencies cost about 14 ms at every process start,
// several times what the command-line state query needs in all. These
// definitions stand in for the few libcurl functions this module calls and
// forward to the library once it is loaded.
//
// The variadic option setters take exactly one argument after the option:
// a long, a pointer or a curl_off_t. On the LP64 systems this builds for,
// each travels in one integer register, so it is passed on as one word.

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

// curl.h turns these names into macros; the definitions below need the names.
#undef curl_easy_setopt
#undef curl_easy_getinfo
#undef curl_multi_setopt

namespace {

static_assert(sizeof(long) == sizeof(void*) && sizeof(curl_off_t) == sizeof(void*),
              "the option forwarding assumes LP64");

using Word = void*;

struct CurlLibrary {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURL* (*easy_duphandle)(CURL*);
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  CURLcode (*easy_pause)(CURL*, int);
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM*);
  CURLMcode (*multi_setopt)(CURLM*, CURLMoption, ...);
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned, int, int*);
  CURLMcode (*multi_wait)(CURLM*, curl_waitfd[], unsigned, int, int*);
  CURLMcode (*multi_wakeup)(CURLM*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  const char* (*multi_strerror)(CURLMcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

template <typename F>
bool resolve(void* handle, const char* name, F& slot) {
  slot = reinterpret_cast<F>(dlsym(handle, name));
  return slot != nullptr;
}

// The loaded library, or null when it cannot be loaded.
const CurlLibrary* library() {
  static const CurlLibrary* loaded = [] {
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return static_cast<const CurlLibrary*>(nullptr);
    static CurlLibrary table;
    const bool complete =
        resolve(handle, "curl_global_init", table.global_init) &&
        resolve(handle, "curl_easy_init", table.easy_init) &&
        resolve(handle, "curl_easy_duphandle", table.easy_duphandle) &&
        resolve(handle, "curl_easy_cleanup", table.easy_cleanup) &&
        resolve(handle, "curl_easy_setopt", table.easy_setopt) &&
        resolve(handle, "curl_easy_getinfo", table.easy_getinfo) &&
        resolve(handle, "curl_easy_strerror", table.easy_strerror) &&
        resolve(handle, "curl_easy_pause", table.easy_pause) &&
        resolve(handle, "curl_multi_init", table.multi_init) &&
        resolve(handle, "curl_multi_cleanup", table.multi_cleanup) &&
        resolve(handle, "curl_multi_setopt", table.multi_setopt) &&
        resolve(handle, "curl_multi_add_handle", table.multi_add_handle) &&
        resolve(handle, "curl_multi_remove_handle", table.multi_remove_handle) &&
        resolve(handle, "curl_multi_perform", table.multi_perform) &&
        resolve(handle, "curl_multi_poll", table.multi_poll) &&
        resolve(handle, "curl_multi_wait", table.multi_wait) &&
        resolve(handle, "curl_multi_wakeup", table.multi_wakeup) &&
        resolve(handle, "curl_multi_info_read", table.multi_info_read) &&
        resolve(handle, "curl_multi_strerror", table.multi_strerror) &&
        resolve(handle, "curl_slist_append", table.slist_append) &&
        resolve(handle, "curl_slist_free_all", table.slist_free_all);
    return complete ? static_cast<const CurlLibrary*>(&table) : nullptr;
  }();
  return loaded;
}

Word one_word(va_list& args) { return va_arg(args, Word); }

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
  const auto* curl = library();
  return curl != nullptr ? curl->global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  const auto* curl = library();
  return curl != nullptr ? curl->easy_init() : nullptr;
}

// Only reached with a handle, so the library is loaded.
CURL* curl_easy_duphandle(CURL* handle) { return library()->easy_duphandle(handle); }
void curl_easy_cleanup(CURL* handle) {
  if (handle != nullptr) library()->easy_cleanup(handle);
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  va_list args;
  va_start(args, option);
  const Word value = one_word(args);
  va_end(args);
  return library()->easy_setopt(handle, option, value);
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  va_list args;
  va_start(args, info);
  const Word out = one_word(args);
  va_end(args);
  return library()->easy_getinfo(handle, info, out);
}

const char* curl_easy_strerror(CURLcode code) {
  const auto* curl = library();
  return curl != nullptr ? curl->easy_strerror(code) : "libcurl could not be loaded";
}

CURLcode curl_easy_pause(CURL* handle, int bitmask) { return library()->easy_pause(handle, bitmask); }

CURLM* curl_multi_init() {
  const auto* curl = library();
  return curl != nullptr ? curl->multi_init() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  return multi != nullptr ? library()->multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  va_list args;
  va_start(args, option);
  const Word value = one_word(args);
  va_end(args);
  return library()->multi_setopt(multi, option, value);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
  return library()->multi_add_handle(multi, handle);
}
CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
  return library()->multi_remove_handle(multi, handle);
}
CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  return library()->multi_perform(multi, running);
}
CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned count, int timeout_ms,
                          int* ready) {
  return library()->multi_poll(multi, extra, count, timeout_ms, ready);
}
CURLMcode curl_multi_wait(CURLM* multi, curl_waitfd extra[], unsigned count, int timeout_ms,
                          int* ready) {
  return library()->multi_wait(multi, extra, count, timeout_ms, ready);
}
CURLMcode curl_multi_wakeup(CURLM* multi) { return library()->multi_wakeup(multi); }
CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
  return library()->multi_info_read(multi, left);
}
const char* curl_multi_strerror(CURLMcode code) {
  const auto* curl = library();
  return curl != nullptr ? curl->multi_strerror(code) : "libcurl could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  const auto* curl = library();
  return curl != nullptr ? curl->slist_append(list, text) : nullptr;
}
void curl_slist_free_all(curl_slist* list) {
  if (list != nullptr) library()->slist_free_all(list);
}

}  // extern "C"
