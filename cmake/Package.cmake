# The packages of what cmake/Install.cmake installs: a Debian package, and a tarball of the
# same tree for other distributions. scripts/package.sh makes both.
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME orvo)
set(CPACK_PACKAGE_VENDOR "Kworbix Audio")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL https://kworbix.audio)
set(CPACK_PACKAGE_CONTACT "Kworbix Audio <support@kworbix.audio>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bucket-brigade delay, flanger and ensemble through a valve stage")
set(CPACK_PACKAGE_DESCRIPTION
"ORVO is a stereo bucket-brigade delay played through a valve stage: three
modes (delay, flanger and a six-voice ensemble), two line lengths, a
tempo-synced LFO, an external control-voltage input and a scalable
hardware-styled panel with factory presets.

This package provides the VST3 and LV2 plug-ins, the standalone application
orvo (JACK, PipeWire or ALSA), and orvo-render, which renders audio files
through the plug-in from the command line.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME orvo-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})

# Debian: <name>_<version>_<arch>.deb, its libraries found by dpkg-shlibdeps.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_CROSSCOMPILING)
    # CPack would name the build machine's architecture.
    execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
        COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The panel is drawn and tested with DejaVu; the standalone loads libjack when it runs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libjack-jackd2-0 | pipewire-jack")

include(CPack)
