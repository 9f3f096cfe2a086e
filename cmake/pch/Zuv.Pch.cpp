// The object file of the targets that carry the shared precompiled headers (cmake/ZuvCompileTime.cmake).
