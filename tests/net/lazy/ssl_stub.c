/* A library that answers to libssl's name (its soname is libssl.so.3) but
   has none of its functions: loaded first, it stands for an OpenSSL that
   the program cannot use. */
int net_test_ssl_stub = 1;
