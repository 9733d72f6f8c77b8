#!/usr/bin/env python3
# Turns docs/report-libraries.md into the manual's page about report libraries, so that the
# format is described in one place. Handles what that file uses: headings, paragraphs,
# fenced code, tables, bullet lists, `code`, **bold** and links.
#   md2html.py IN.md OUT.html
import html
import re
import sys
src = open(sys.argv[1], encoding='utf-8').read().splitlines()
def inline(t):
    t = html.escape(t, quote=False)
    t = re.sub(r'`([^`]+)`', r'<code>\1</code>', t)
    t = re.sub(r'\*\*([^*]+)\*\*', r'<b>\1</b>', t)
    t = re.sub(r'\[([^\]]+)\]\(([^)]+)\)', r'<a href="\2">\1</a>', t)
    return t
out=[]; i=0; para=[]
def flush():
    global para
    if para: out.append('<p>'+inline(' '.join(para))+'</p>'); para=[]
while i < len(src):
    l = src[i]
    if l.startswith('```'):
        flush(); i+=1; code=[]
        while not src[i].startswith('```'): code.append(src[i]); i+=1
        out.append('<pre>'+html.escape('\n'.join(code), quote=False)+'</pre>'); i+=1; continue
    m = re.match(r'(#+) (.*)', l)
    if m:
        flush()
        lvl=len(m.group(1))
        if lvl>1: out.append('<h%d>%s</h%d>'%(lvl, inline(m.group(2)), lvl))
        i+=1; continue
    if l.startswith('|'):
        flush(); rows=[]
        while i < len(src) and src[i].startswith('|'): rows.append(src[i]); i+=1
        out.append('<table>')
        for k,r in enumerate(rows):
            if k==1: continue
            cells=[c.strip() for c in r.strip().strip('|').split(' | ')]
            tag='th' if k==0 else 'td'
            out.append('<tr>'+''.join('<%s>%s</%s>'%(tag,inline(c),tag) for c in cells)+'</tr>')
        out.append('</table>'); continue
    if l.startswith('- '):
        flush(); items=[]
        while i < len(src) and (src[i].startswith('- ') or src[i].startswith('  ')):
            if src[i].startswith('- '): items.append(src[i][2:])
            else: items[-1]+=' '+src[i].strip()
            i+=1
        out.append('<ul>'+''.join('<li>'+inline(x)+'</li>' for x in items)+'</ul>'); continue
    if not l.strip(): flush(); i+=1; continue
    para.append(l.strip()); i+=1
flush()
body='\n'.join(out)
body=body.replace('<code>examples/demo.toml</code>','<code>demo.toml</code> (installed in <code>share/orvanta/examples/</code>)')
head='''<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Report libraries</title>
<link rel="stylesheet" type="text/css" href="style.css">
</head>
<body>
<p class="nav"><a href="index.html">Orvanta user manual</a></p>
<h1>Report libraries</h1>
'''
open(sys.argv[2], 'w', encoding='utf-8').write(head + body + '\n</body>\n</html>\n')
