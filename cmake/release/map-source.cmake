# Included after project() by every build of the release that maps its
# source folder out (CMAKE_PROJECT_INCLUDE): the compilers write the source
# folder as nothing, so that no path of the machine that made the release
# reaches a binary.  Given to the compiler as one argument, the path may
# hold any character: blanks, quotes, letters outside ASCII.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")
