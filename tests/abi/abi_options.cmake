# What abidw records of the library: the exported functions (the version
# script keeps them to those of rfsym.h) and the types they reach (sizes,
# fields, enumerators), without build paths, source lines or the libraries it
# needs, so that the record is the same on every machine and in every build
# type.  check_baseline.cmake reads the built library the same way.
set(RFSYM_ABI_WRITE_OPTIONS --exported-interfaces-only --no-corpus-path --no-comp-dir-path
                            --no-show-locs --no-elf-needed --type-id-style hash)
