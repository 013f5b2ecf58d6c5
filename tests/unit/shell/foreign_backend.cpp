// A library that looks like the backend but comes from another build.
extern "C" const char* tq_shell_build_id() { return "0.0.0-another-build"; }
extern "C" void* tq_shell_create_backend() { return nullptr; }
