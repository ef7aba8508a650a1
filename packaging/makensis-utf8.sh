#!/bin/sh
# makensis reading the installer script CPack writes as UTF-8 (the Russian
# names of the Start menu entry), whatever the build machine's locale.
exec makensis -INPUTCHARSET UTF8 "$@"
