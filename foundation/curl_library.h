// libcurl, loaded when a transfer or an address check first needs it rather
// than when the program starts. The windows the program opens first need
// none of it, and it brings some twenty libraries of its own (TLS, Kerberos,
// LDAP, SSH, IDN, ...) whose loading and set-up took about a tenth of the
// time to the first window. Callers reach every libcurl function through the
// table; the header's types and constants are used as they are.
#pragma once

#include <curl/curl.h>

struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_global_cleanup) global_cleanup;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_easy_escape) easy_escape;
  decltype(&curl_free) free;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_mime_init) mime_init;
  decltype(&curl_mime_addpart) mime_addpart;
  decltype(&curl_mime_name) mime_name;
  decltype(&curl_mime_filename) mime_filename;
  decltype(&curl_mime_type) mime_type;
  decltype(&curl_mime_data) mime_data;
  decltype(&curl_mime_data_cb) mime_data_cb;
  decltype(&curl_mime_free) mime_free;
  decltype(&curl_url) url;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_url_cleanup) url_cleanup;
};

// The library, loaded and globally initialised on the first call from any
// thread (its clean-up runs at exit); nullptr when it cannot be loaded,
// which is reported once on standard error. Every later call returns the
// same answer.
const CurlLibrary* Curl();
