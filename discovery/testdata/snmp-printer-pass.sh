#!/bin/sh
# An snmpd "pass" handler that answers like one of the maker's printers:
# the IEEE-1284 device ID and the current job under the private arc, the
# media-path types of the Printer MIB. The current job can be cancelled by
# a SET; the device ID refuses SETs. State lives in $STATE (a file).
state=${STATE:-/tmp/snmp-printer-state}
[ -f "$state" ] || echo "-1" > "$state"

get() {
  case "$1" in
    .1.3.6.1.4.1.64911.2.3.9.1.1.7.0)
      echo "$1"; echo string; echo "MFG:VQ;MDL:VQ Rowlite Pro T77dn;CMD:PCL,PJL;CLS:PRINTER;SN:CN12345;" ;;
    .1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.2.1.1.0)
      echo "$1"; echo integer; cat "$state" ;;
    .1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.1.2.0)
      echo "$1"; echo integer; echo 0 ;;
    .1.3.6.1.2.1.43.13.4.1.9.1.1) echo "$1"; echo integer; echo 4 ;;
    .1.3.6.1.2.1.43.13.4.1.9.1.2) echo "$1"; echo integer; echo 3 ;;
    .1.3.6.1.2.1.43.5.1.1.9.1) echo "$1"; echo gauge; echo 7 ;;
    *) exit 0 ;;
  esac
}

case "$1" in
  -g) get "$2" ;;
  -n) exit 0 ;;
  -s)
    case "$2" in
      .1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.1.2.0)
        [ "$3" = integer ] || { echo wrong-type; exit 0; }
        echo "-1" > "$state" ;;
      *) echo not-writable ;;
    esac ;;
esac
