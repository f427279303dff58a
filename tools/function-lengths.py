#!/usr/bin/env python3
# Lists the C++ functions longer than LIMIT lines (lambdas count within their
# function): python3 tools/function-lengths.py LIMIT FILE...; exit 1 when any is.
# A brace reader, not a parser: strings and comments are skipped first.
import re, sys
def strip(src):
    out=[];i=0;n=len(src)
    while i<n:
        c=src[i]
        if src.startswith('//',i):
            j=src.find('\n',i); j=n if j<0 else j; i=j; continue
        if src.startswith('/*',i):
            j=src.find('*/',i+2); j=n if j<0 else j+2; out.append('\n'*src[i:j].count('\n')); i=j; continue
        m=re.match(r'R"([^(]*)\(',src[i:i+20])
        if m and (i==0 or not (src[i-1].isalnum() or src[i-1]=='_')):
            end=')'+m.group(1)+'"'; j=src.find(end,i+len(m.group(0))); j=n if j<0 else j+len(end)
            out.append('""'+'\n'*src[i:j].count('\n')); i=j; continue
        if c in '"\'':
            if c=="'" and i>0 and (src[i-1].isalnum()) and src[i-1] not in 'uUL8': out.append(c); i+=1; continue
            j=i+1
            while j<n and src[j]!=c:
                if src[j]=='\\': j+=1
                j+=1
            out.append(c+c); i=j+1; continue
        out.append(c); i+=1
    return ''.join(out)
limit=int(sys.argv[1]); bad=0
for f in sys.argv[2:]:
    s=strip(open(f,encoding='utf-8',errors='replace').read())
    stack=[]  # (kind, startline, name)
    line=1; last=0
    for i,c in enumerate(s):
        if c=='\n': line+=1
        elif c=='{':
            head=s[last:i].strip()
            inside_func=any(k=='func' for k,_,_ in stack)
            kind='block'
            if not inside_func:
                h=re.sub(r'\s+',' ',head)
                if re.search(r'\b(namespace|class|struct|union|enum)\b[^()]*$',h) or h.endswith('extern "C"') or h.endswith('""'):
                    kind='scope'
                elif re.search(r'\)\s*(const|noexcept|override|final|mutable|->[^;{]*|:[^;{]*|\s)*$',h) and not re.search(r'\b(if|for|while|switch|catch)\s*\(',h.split('\n')[-1]):
                    kind='func'
                elif stack and stack[-1][0]=='scope' and re.search(r'=\s*$|\]$',h)==None and re.search(r'\)',h):
                    kind='func'
            m=re.findall(r'([~\w:]+)\s*\(',head)
            stack.append((kind,line,m[0] if m else head[-40:]))
            last=i+1
        elif c=='}':
            if stack:
                k,st,name=stack.pop()
                if k=='func' and line-st+1>limit:
                    print(f'{f}:{st}: {name} {line-st+1} lines'); bad+=1
            last=i+1
        elif c==';':
            last=i+1
sys.exit(1 if bad else 0)
