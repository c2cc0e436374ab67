# Build-time configuration of the app. These are the only inputs of its environment:
# nothing is read from the process environment at run time.
set(APP_ENV "prod" CACHE STRING "Environment name: dev, stage or prod")
set(CANONICAL_API_HOST "api.lanyuan.example" CACHE STRING "Host name of the production API")
set(API_BASE_URL "https://${CANONICAL_API_HOST}" CACHE STRING "Absolute HTTP(S) URL of the REST API")
set(WS_HOST "" CACHE STRING "Host of the chat WebSocket; empty means the API host")
set(CHAT_WS_PORT "7272" CACHE STRING "Port of the chat WebSocket outside prod (prod always uses 7272)")
set(FEATURE_COMMERCIAL "true" CACHE STRING "Inspiration square and forking of inspirations")
set(FEATURE_MV_MAKER "true" CACHE STRING "The workbench")
# Hosts of the two object-storage providers whose image processing makes asset thumbnails; the
# development build of scripts/run points provider A at the stand-in's image host.
set(ASSET_STORAGE_A_DOMAIN_SUFFIX "objects.lanyuan.example" CACHE STRING "Host suffix of object-storage provider A (x-tos-process)")
set(ASSET_STORAGE_B_DOMAIN_SUFFIX "media.lanyuan.example" CACHE STRING "Host suffix of object-storage provider B (x-oss-process)")
set(CRASH_REPORT_DSN "" CACHE STRING "Crash-report endpoint; empty when none is built in")
set(CRASH_REPORT_TRACES_SAMPLE_RATE "0.1" CACHE STRING "Crash-report trace sample rate between 0 and 1")

if(NOT CHAT_WS_PORT MATCHES "^[0-9]+$" OR CHAT_WS_PORT LESS 1 OR CHAT_WS_PORT GREATER 65535)
  message(FATAL_ERROR "CHAT_WS_PORT must be a port number from 1 to 65535, not \"${CHAT_WS_PORT}\"")
endif()

set(CORVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_defines.h.in ${CORVANE_GENERATED_DIR}/corvane/build_defines.h @ONLY)
