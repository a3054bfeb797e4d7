#!/bin/sh
# An snmpd "pass_persist" handler for the capabilities tests (persistent, so
# snmpd caches no answer): answers GETs from the files of the folder
# $SCENARIO, one file per object ("deviceid", "currentjob", "path.N"), each
# holding a type line and a value line. An object without a file is one the
# printer does not have. Every identifier asked for is appended to
# $SCENARIO/requests.
dir=${SCENARIO:?}
while read -r command; do
  case "$command" in
    PING) echo PONG ;;
    get)
      read -r oid
      echo "$oid" >> "$dir/requests"
      case "$oid" in
        .1.3.6.1.4.1.64911.2.3.9.1.1.7.0) file=deviceid ;;
        .1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.2.1.1.0) file=currentjob ;;
        .1.3.6.1.2.1.43.13.4.1.9.1.*) file=path.${oid##*.} ;;
        *) file=none ;;
      esac
      if [ -f "$dir/$file" ]; then
        echo "$oid"
        cat "$dir/$file"
      else
        echo NONE
      fi ;;
    getnext) read -r oid; echo NONE ;;
    set) read -r oid; read -r value; echo not-writable ;;
    *) exit 0 ;;
  esac
done
