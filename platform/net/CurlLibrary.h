#pragma once

#include <curl/curl.h>

// The transfer library, loaded the first time an address is parsed or a
// transfer starts: a program that does neither (a command that only reads the
// user's stores, or lists its commands) never loads it and the two dozen
// libraries it brings (its TLS stacks, Kerberos, LDAP, SSH ...). Each member is
// the library's function of the same name after "curl_".
#define QOR_CURL_FUNCTIONS(X)                                                                                   \
  X(global_init) X(free) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_strerror)           \
  X(multi_init) X(multi_setopt) X(multi_add_handle) X(multi_remove_handle) X(multi_socket_action)              \
  X(multi_info_read) X(share_init) X(share_setopt) X(share_cleanup) X(slist_append) X(slist_free_all) X(url)   \
  X(url_cleanup) X(url_get) X(url_set)

struct CurlLibrary {
#define QOR_CURL_MEMBER(name) decltype(&::curl_##name) name;
  QOR_CURL_FUNCTIONS(QOR_CURL_MEMBER)
#undef QOR_CURL_MEMBER
};

// The library, loaded once for the process; a process where it cannot be
// loaded stops with the reason, as it could reach no address at all.
const CurlLibrary& curlLibrary();
