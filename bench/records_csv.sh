# The record file the benchmarks split: id,name,note,amount, a fifth of the names quoted, with a
# comma, a doubled quote or a line break; with KEYS, a third column city of KEYS distinct values
# (id,name,city,note,amount).
#   records_csv MIB FILE [KEYS]
records_csv() {
  awk -v bytes=$(($1 << 20)) -v keys="${3:-0}" 'BEGIN {
    srand(7)
    if (keys > 0) { print "id,name,city,note,amount"; size = 30 }
    else { print "id,name,note,amount"; size = 20 }
    for (i = 1; size < bytes; i++) {
      r = rand()
      if (r < 0.07) name = "\"Meier, Anna " i "\""
      else if (r < 0.14) name = "\"zwei\nZeilen " i "\""
      else if (r < 0.2) name = "\"sagt \"\"hallo\"\" " i "\""
      else name = "Kunde " i
      if (keys > 0) name = name ",Ort" int(rand() * keys)
      line = i "," name ",Bestellung vom Dezember mit einigen Worten," int(rand() * 100000) / 100
      print line; size += length(line) + 1
    }
  }' > "$2"
}
