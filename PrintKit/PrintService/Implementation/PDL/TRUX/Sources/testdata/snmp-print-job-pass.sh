#!/bin/sh
# An snmpd "pass_persist" handler for the raster job's tests: the printer's
# current job identifier comes from the file $SCENARIO/currentjob (a type
# line and a value line); the cancel-job object reads 0 and takes a SET. Every
# request is appended to $SCENARIO/requests: "get OID" or "set OID VALUE".
dir=${SCENARIO:?}
while read -r command; do
  case "$command" in
    PING) echo PONG ;;
    get)
      read -r oid
      echo "get $oid" >> "$dir/requests"
      if [ "$oid" = ".1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.2.1.1.0" ] && [ -f "$dir/currentjob" ]; then
        echo "$oid"
        cat "$dir/currentjob"
      elif [ "$oid" = ".1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.1.2.0" ]; then
        # snmpd looks the object up before it hands a SET over.
        printf '%s\ninteger\n0\n' "$oid"
      else
        echo NONE
      fi ;;
    getnext) read -r oid; echo NONE ;;
    set)
      read -r oid
      read -r value
      echo "set $oid $value" >> "$dir/requests"
      if [ "$oid" = ".1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.1.2.0" ]; then echo DONE; else echo not-writable; fi ;;
    *) exit 0 ;;
  esac
done
