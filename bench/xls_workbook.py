# Writes one of the Excel 97-2003 workbooks the benchmarks read, by xlwt:
#   python3 xls_workbook.py KIND PATH
# KIND: large (a header and 65,000 rows of a code and 9 texts of 68 characters, some 52 MB),
# sst_count (a small workbook whose table of strings claims 26 million of them).
import struct, sys, xlwt
kind, path = sys.argv[1], sys.argv[2]
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('S1')
sheet.write(0, 0, 'code')
for c in range(1, 10):
    sheet.write(0, c, 'F%d' % (c + 1))
if kind == 'large':
    for r in range(1, 65001):
        row = sheet.row(r)
        row.write(0, 'C-%06d' % r)
        for c in range(1, 10):
            row.write(c, ('%06d-%d ' % (r, c)) * 7 + 'xxxxx')
        if r % 1000 == 0:
            sheet.flush_row_data()
else:
    for r in range(1, 4):
        sheet.write(r, 0, 'C-%d' % r)
book.save(path)
if kind == 'sst_count':
    data = bytearray(open(path, 'rb').read())
    # The SST record: its type, its length, then the total and unique counts.
    strings = 10 + 3
    at = data.find(struct.pack('<II', strings, strings))
    assert at >= 4 and data[at - 4:at - 2] == b'\xfc\x00', 'no SST record'
    data[at + 4:at + 8] = struct.pack('<I', 26000000)
    open(path, 'wb').write(data)
