#!/bin/sh
# makensis reading the installer script CPack writes as UTF-8 (the installer's
# Russian texts and names), whatever the build machine's locale.
exec makensis -INPUTCHARSET UTF8 "$@"
