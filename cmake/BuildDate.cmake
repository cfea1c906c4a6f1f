cmake_minimum_required(VERSION 3.25)

# Writes OUTPUT, a header that names the day of the build (UTC; SOURCE_DATE_EPOCH sets it for a
# reproducible build). The file is rewritten only when the day changed, so a build later the same
# day recompiles nothing for it.
string(TIMESTAMP TAVRODV_BUILD_DATE "%Y-%m-%d" UTC)
file(CONFIGURE OUTPUT "${OUTPUT}"
    CONTENT "#pragma once\n\n// The day the program was built (UTC), written by the build.\n#define TAVRODV_BUILD_DATE \"@TAVRODV_BUILD_DATE@\"\n"
    @ONLY)
