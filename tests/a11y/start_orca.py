#!/usr/bin/python3
# Runs Orca, the screen reader, as its own command would, with its debug log
# written to a file (every utterance is there as "SPEECH OUTPUT: '…'") and
# its settings in a folder of the check's own. Orca's command refuses to start
# while any other Orca of the same user runs anywhere on the machine; a check
# runs in a session of its own, beside whatever else runs, so this starts it
# without that look.
# Arguments: the debug log, the settings folder.
import sys

from orca import debug

debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1, encoding="utf-8")

from orca import orca  # noqa: E402  (reads the debug settings when imported)

orca.getSettingsManager().activate(sys.argv[2], {"enableBraille": False, "enableBrailleMonitor": False})
sys.exit(orca.main())
