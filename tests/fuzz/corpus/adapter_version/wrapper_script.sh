#!/bin/sh
# FileVersion: 2, 3, 4, 5
exec /opt/ferrox/bin/ferrox.real "$@"
