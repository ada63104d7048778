# Writes one of the hostile workbooks the benchmarks read, streamed out by Python's
# zipfile so that none is held whole:  python3 hostile_workbook.py KIND PATH
# KIND: million (1,000,000 one-cell rows), sheets (10,000 sheets naming one part of
# 100,000 rows), styles (a 100 MB styles.xml), inflates (a sheet that inflates to 2 GB),
# value (one inline string of 50 MB, some 52 KB packed).
import sys, zipfile
kind, path = sys.argv[1], sys.argv[2]
rels = '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>'
def workbook(sheets):
    return ('<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>' +
            ''.join('<sheet name="S%d" sheetId="%d" r:id="rId1"/>' % (i, i) for i in range(1, sheets + 1)) +
            '</sheets></workbook>')
def rows(f, n):
    f.write(b'<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>code</t></is></c></row>')
    for r in range(2, n + 2, 1000):
        f.write(''.join('<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (k, k, 100000 + k)
                        for k in range(r, min(r + 1000, n + 2))).encode())
    f.write(b'</sheetData></worksheet>')
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('xl/_rels/workbook.xml.rels', rels)
    z.writestr('xl/workbook.xml', workbook(10000 if kind == 'sheets' else 1))
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
        if kind == 'million':
            rows(f, 1000000)
        elif kind == 'sheets':
            rows(f, 100000)
        elif kind == 'styles':
            rows(f, 10)
        elif kind == 'value':
            f.write(b'<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>code</t></is></c></row>'
                    b'<row r="2"><c r="A2" t="inlineStr"><is><t>')
            piece = b'x' * (1 << 20)
            for _ in range(50):
                f.write(piece)
            f.write(b'</t></is></c></row></sheetData></worksheet>')
        else:
            f.write(b'<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row>')
            blank = b' ' * (1 << 24)
            for _ in range(128):
                f.write(blank)
            f.write(b'</sheetData></worksheet>')
    if kind == 'styles':
        with z.open('xl/styles.xml', 'w', force_zip64=True) as f:
            f.write(b'<styleSheet><fonts>')
            font = b'<font><sz val="11"/><name val="Calibri"/></font>' * 10000
            for _ in range(150):
                f.write(font)
            f.write(b'</fonts><cellXfs><xf numFmtId="0"/></cellXfs><dxfs>')
            for _ in range(60):
                f.write(font)
            f.write(b'</dxfs></styleSheet>')
