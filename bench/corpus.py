#!/usr/bin/env python3
"""Writes bench/corpus.cpp: the one-shot corpus with a reference value for
every expression, evaluated here in double precision with the C maths library
(Python's math module), independently of every engine under test.

Run it after editing NAMES or EXPRESSIONS:  python3 bench/corpus.py
"""
import math
import os
import re

# The names the corpus uses, defined as symbols of one set.  Values are
# texts so that every engine reads the same double.
NAMES = [
    ("er", "4.3"), ("er2", "2.2"), ("er3", "9.8"), ("h", "1.6"), ("h2", "0.508"),
    ("w", "3.05"), ("w2", "1.55"), ("t", "0.035"), ("s", "0.2"), ("g", "0.35"),
    ("f", "2.45"), ("f0", "2.4"), ("f1", "5.8"), ("bw", "0.1"),
    ("c0", "299.792458"), ("pi", "3.141592653589793"), ("z0", "50"),
    ("zl", "75"), ("zin", "35.4"), ("zs", "42.5"), ("rl", "0.5"),
    ("tand", "0.002"), ("rho", "1.72e-8"), ("mu0", "1.2566370614359173e-6"),
    ("eps0", "8.8541878128e-12"), ("len", "12.7"), ("lam", "122.36"),
    ("n", "3"), ("k", "0.62"), ("q", "120"), ("a", "22.86"), ("b", "10.16"),
    ("r", "4.5"), ("ri", "0.45"), ("ro", "1.5"), ("x", "0.35"), ("y", "1.7"),
    ("u", "1.906"), ("c1", "1.5"), ("c2", "-0.25"), ("c3", "0.031"),
    ("c4", "-0.0012"), ("d", "0.8"), ("l1", "10.2"), ("l2", "6.8"),
    ("cap", "1.2"), ("ind", "3.3"), ("temp", "25"), ("tc", "0.0039"),
    ("gain", "12.5"), ("loss", "0.8"), ("nf", "2.1"), ("pin", "-10"),
]

# The corpus: the common subset of the languages of rfsym, muparser and
# fparser.  No sign after an operator, no chained powers, two-argument MIN
# and MAX, built-ins in capitals (translated for the peers).
EXPRESSIONS = r"""
(er+1)/2+(er-1)/2/SQRT(1+12*h/w)
(er2+1)/2+(er2-1)/2/SQRT(1+12*h2/w2)
(er3+1)/2+(er3-1)/2/SQRT(1+12*h/w2)
(er+1)/2+(er-1)/2*(1+12*h/w)^(-0.5)
(er+1)/2+(er-1)/(2*SQRT(1+10*h/w))
(er+1)/2+(er-1)/2*((1+12*h/w)^(-0.5)+0.04*(1-w/h)^2)
(er2+1)/2+(er2-1)/2*((1+12*h2/w2)^(-0.5)+0.04*(1-w2/h2)^2)
(er+1)/2+(er-1)/2*(1+10*h/w)^(-0.555)
er-(er-1)/(1+12*h/w)^0.5/2-(er-1)/2
(er+1)/2+(er-1)/2/SQRT(1+12*h/w)-(er-1)*t/h/(4.6*SQRT(w/h))
er*(1-EXP(-1.55*(h+t)/h))+1
(er+1)/2*(1+0.5*(er-1)/(er+1)*LOG(pi/2)/LOG(4/pi))
SQRT((er+1)/2+(er-1)/2/SQRT(1+12*h/w))
c0/SQRT((er+1)/2+(er-1)/2/SQRT(1+12*h/w))
60/SQRT(er)*LOG(8*h/w+w/(4*h))
60/SQRT(er2)*LOG(8*h2/w2+w2/(4*h2))
120*pi/(SQRT(er)*(w/h+1.393+0.667*LOG(w/h+1.444)))
120*pi/(SQRT(er2)*(w2/h2+1.393+0.667*LOG(w2/h2+1.444)))
120*pi/(SQRT(er3)*(u+1.393+0.667*LOG(u+1.444)))
60/SQRT(er)*LOG(4*b/(0.67*pi*(0.8*w+t)))
30*pi/SQRT(er)*b/(w+0.441*b)
30/SQRT(er)*LOG(1+4*h/w*(8*h/w+SQRT(64*h*h/(w*w)+pi*pi)))
60/SQRT(er)*LOG(ro/ri)
138/SQRT(er2)*LOG10(ro/ri)
60/SQRT(er3)*LOG(2*b/d)
SQRT(mu0/(eps0*er))
SQRT(mu0/eps0)/(2*pi)*LOG(ro/ri)
SQRT(zs*z0)/SQRT(zl/z0)
(zl-z0)/(zl+z0)
(zin-z0)/(zin+z0)
ABS((zl-z0)/(zl+z0))
ABS((zs-zl)/(zs+zl))
20*LOG10(ABS((zl-z0)/(zl+z0)))
-20*LOG10(ABS((zin-z0)/(zin+z0)))
(1+ABS((zl-z0)/(zl+z0)))/(1-ABS((zl-z0)/(zl+z0)))
10*LOG10(1-rl*rl)
z0*(zl+z0*TAN(2*pi*len/lam))/(z0+zl*TAN(2*pi*len/lam))
z0*(zs+z0*TAN(2*pi*l1/lam))/(z0+zs*TAN(2*pi*l1/lam))
c0/f/4/SQRT(er)
c0/(f*SQRT(er))/2
c0/(4*f0*SQRT((er+1)/2))
c0/(2*f1*SQRT(er3))
c0/f0/SQRT(er2)*0.25
lam/2/SQRT(er)
360*len/(c0/f/SQRT(er))
360*l1*f*SQRT(er)/c0
2*pi*len*f*SQRT(er)/c0
c0/(2*a*SQRT(er2))
c0/SQRT((2*a)^2)
SQRT((c0/(2*a))^2+(c0/b)^2)/2
c0/f1/SQRT(1-(c0/(4*a*f1))^2)
lam/4/SQRT(1-(lam/(8*a))^2)
1.841*c0/(2*pi*r)
2.405*c0/(2*pi*r)
1.841*c0/(2*pi*r*SQRT(er2))
MIN(MAX(w/h,0.1),10)
MAX(0.1,MIN(20,w*1.5))
MIN(z0,MAX(zl,zin))
MAX(zin,MIN(zl,zs))
MIN(MAX(er,1),13)
MAX(1,MIN(er3,10))
MIN(w,MAX(h,t*10))
MAX(h2,MIN(w2,0.5*w))
MIN(f1,MAX(f0,f*1.1))
MAX(0,MIN(1,(f-f0)/bw))
MIN(MAX(gain-loss,0),30)
MAX(nf,MIN(loss*2,6))
MIN(MAX(len/lam,0.01),0.5)*360
MAX(MIN(u,20),0.05)
MIN(100,MAX(1,q*bw))
MAX(pin+gain,MIN(0,pin))
c1+c2*x+c3*x^2+c4*x^3
c1+c2*y+c3*y^2+c4*y^3
((c4*x+c3)*x+c2)*x+c1
((c4*y+c3)*y+c2)*y+c1
1.0026+0.0234*u+0.0046*u^2
1.0026+0.0234*u+0.0046*u^2-0.0003*u^3
0.9+0.12*x-0.03*x^2
1+0.5*x+0.25*x^2+0.125*x^3+0.0625*x^4
c1*y^3+c2*y^2+c3*y+c4
c1+c2*LOG(u)+c3*LOG(u)^2
c1+c2/u+c3/u^2
1+tc*(temp-20)
rho*(1+tc*(temp-20))
1+c3*(f-f0)+c4*(f-f0)^2
er*(1+c3*(temp-25))
0.564*(er-0.9)/(er+3)^0.053
(u^4+(u/52)^2)/(u^4+0.432)
1+LOG((u^4+(u/52)^2)/(u^4+0.432))/49+LOG(1+(u/18.1)^3)/18.7
0.564*((er-0.9)/(er+3))^0.053
SQRT(rho/(pi*f*1000000000*mu0))
SQRT(rho/(pi*f1*1000000000*mu0))*1000
rho/SQRT(rho/(pi*f*1000000000*mu0))
SQRT(pi*f*1000000000*mu0*rho)
27.3*er/(er-1)*(er-1)/er*tand/lam*1000
27.3*tand*SQRT(er)/lam
8.686*pi*SQRT(er)*tand/lam
pi*SQRT(er)*tand/lam*8.686*len
2*pi*f*1000000000*ind*0.000000001
1/(2*pi*f*1000000000*cap*0.000000000001)
1/(2*pi*SQRT(ind*cap*0.000000000000000000001))/1000000000
2*pi*f0*1000000000*ind*0.000000001/z0
z0/(2*pi*f0*1000000000*cap*0.000000000001)
(f1-f0)/SQRT(f0*f1)
2*(f1-f0)/(f1+f0)
10^(nf/10)-1
10*LOG10(10^(nf/10)+(10^(2/10)-1)/10^(gain/10))
290*(10^(nf/10)-1)
10*LOG10(10^(pin/10)+10^((pin-3)/10))
30+10*LOG10(10^(pin/10))
20*LOG10(4*pi*len/lam)
20*LOG10(4*pi*len*1000/lam)-gain
EXP(-2*pi*f*len*SQRT(er)*tand/c0)
1-EXP(-len/l1)
EXP(-x)*COS(2*pi*y)
ATAN(w/h)*180/pi
ATAN(zl/z0)*2
ASIN(rl)*180/pi
ACOS(x)*180/pi
SIN(2*pi*len/lam)
COS(2*pi*l2/lam)^2
TAN(pi*len/lam)*z0
SIN(pi*x)/(pi*x)
COS(pi/2*x)/(1-4*x^2)
SQRT((w-h)^2+(l1-l2)^2)
(w+2*s)*(h+t)
w/h+2/pi*LOG(1+h/t*2)
w+t/pi*(1+LOG(2*h/t))
w+t/pi*(1+LOG(4*pi*w/t))
w/h+1.25*t/(pi*h)*(1+LOG(2*h/t))
h*8*EXP(60*SQRT(er)/z0)/(EXP(120*SQRT(er)/z0)-2)
2/pi*(60*pi*pi/(z0*SQRT(er))-1-LOG(2*60*pi*pi/(z0*SQRT(er))-1))
s/h*(1+0.5*g)
0.5*(1+TAN(pi*w/(4*b)))
LOG(2*(1+SQRT(k))/(1-SQRT(k)))/pi
pi/LOG(2*(1+SQRT(k))/(1-SQRT(k)))
30*pi/SQRT(er)*LOG(2*(1+SQRT(k))/(1-SQRT(k)))/pi
(w/(w+2*s))^2
SQRT(1-(w/(w+2*s))^2)
(2*n+1)*lam/4/SQRT(er)
n*c0/(2*len*SQRT(er))
f0+bw*f0/2
(f-f0)/f0*q*2
1/SQRT(1+(2*q*(f-f0)/f0)^2)
-10*LOG10(1+(2*q*(f-f0)/f0)^2)
10*LOG10(1+(10^(rl/10)-1)*(f/f0)^(2*n))
(f/f0-f0/f)/bw
ABS(f/f0-f0/f)/bw
zl*COS(pi*x)+z0*SIN(pi*x)
er*eps0*w*len/h*1000
er*eps0*pi*len/LOG(ro/ri)*1000
mu0/(2*pi)*LOG(ro/ri)*len*1000
mu0*len/(2*pi)*(LOG(2*len/(w+t))+0.5)*1000
2*len*(LOG(2*len/(w+t))+0.5+0.2235*(w+t)/len)
0.2*len*(LOG(2*len/(w+t))+0.5)
q*(1+tc*(temp-25))/(1+c3*(f-f0))
(gain-loss)*(1-tc*(temp-25))-nf
-174+nf+10*LOG10(bw*1000000000)
-174+10*LOG10(bw*1000000)+nf+gain
pin-(-174+10*LOG10(bw*1000000)+nf)
(er+1)/2+(er-1)/2/SQRT(1+12*h/w)*(1+c3*(temp-25))-0.217*(er-1)*t/SQRT(w*h)
c0/(4*f0*SQRT((er+1)/2+(er-1)/2/SQRT(1+12*h/w)))-0.412*h*((er+0.3)*(w/h+0.264))/((er-0.258)*(w/h+0.8))
120*pi/SQRT(er)/(w/h+1.393+0.667*LOG(w/h+1.444))*(1-MIN(MAX((f-f0)/bw,0),1)*0.1)
z0*(zl+z0*TAN(2*pi*len*SQRT(er)/lam))/(z0+zl*TAN(2*pi*len*SQRT(er)/lam))-zin
20*LOG10(ABS((z0*(zl+z0*TAN(pi*x))/(z0+zl*TAN(pi*x))-z0)/(z0*(zl+z0*TAN(pi*x))/(z0+zl*TAN(pi*x))+z0)))
10*LOG10(10^(nf/10)+(10^(loss/10)-1)/10^(gain/10)+(10^(2/10)-1)/(10^(gain/10)*10^(gain/10)))
SQRT((c0/(2*a*SQRT(er2)))^2+(c0/(2*b*SQRT(er2)))^2)*MIN(MAX(k,0.5),1)+c1*x+c2*x^2
1/(1+(2*q*(f-f0)/f0)^2)^0.5*EXP(-pi*f*len*SQRT(er)*tand/c0)*10^(gain/20)
(1+0.5*x+0.25*x^2+0.125*x^3)*(c1+c2*y+c3*y^2)/(1+c4*(temp-25))
MAX(MIN(60/SQRT(er)*LOG(8*h/w+w/(4*h)),z0*2),z0/2)
(er+1)/2+(er-1)/2*(1+10/u)^(-(0.564*((er-0.9)/(er+3))^0.053)*(1+LOG((u^4+(u/52)^2)/(u^4+0.432))/49+LOG(1+(u/18.1)^3)/18.7))
(er2+1)/2+(er2-1)/2*(1+10/u)^(-(0.564*((er2-0.9)/(er2+3))^0.053)*(1+LOG((u^4+(u/52)^2)/(u^4+0.432))/49))
60*LOG((6+(2*pi-6)*EXP(-(30.666/u)^0.7528))/u+SQRT(1+4/(u*u)))/SQRT((er+1)/2+(er-1)/2/SQRT(1+12/u))
60*LOG((6+(2*pi-6)*EXP(-(30.666*h/w)^0.7528))*h/w+SQRT(1+4*h*h/(w*w)))
er-(er-((er+1)/2+(er-1)/2/SQRT(1+12*h/w)))/(1+0.6*(f*h/(c0/1000)*4)^1.5)
er-(er-((er2+1)/2+(er2-1)/2/SQRT(1+12*h2/w2)))/(1+(f/(z0/(8*pi*h2)))^2)
60/SQRT(er)*LOG(8*h/(w+1.25*t/pi*(1+LOG(2*h/t)))+(w+1.25*t/pi*(1+LOG(2*h/t)))/(4*h))
120*pi/SQRT(er)/((w+1.25*t/pi*(1+LOG(2*h/t)))/h+1.393+0.667*LOG((w+1.25*t/pi*(1+LOG(2*h/t)))/h+1.444))
z0*SQRT((1+COS(pi*k))/(1-COS(pi*k)))*SQRT(er2/er)
z0*SQRT((1+k)/(1-k))
z0*SQRT((1-k)/(1+k))
SQRT(z0*SQRT((1+k)/(1-k))*z0*SQRT((1-k)/(1+k)))
10*LOG10(10^(nf/10)+(10^(3/10)-1)/10^(gain/10)+(10^(6/10)-1)/10^(gain/10)/10^(15/10))
pin+gain-loss-20*LOG10(4*pi*len*1000/lam)+gain-(-174+10*LOG10(bw*1000000)+nf)
2*SIN((2*n-1)*pi/(2*n))*COS(pi/(2*n))/SIN((2*n-3)*pi/(2*n))
COS(n*ACOS(x))*COS(n*ACOS(x))*(10^(rl/10)-1)+1
10*LOG10(1+(10^(rl/10)-1)*COS(n*ACOS(x))^2)
rho/SQRT(rho/(pi*f*1000000000*mu0))/(z0*w*0.001)*8.686*len*0.001
(27.3*er/SQRT((er+1)/2+(er-1)/2/SQRT(1+12*h/w))*((er+1)/2-0.5)/(er-1)*tand/lam)*len
a*b*len/(2*SQRT(er2))*(1/(a*a)+1/(len*len))^1.5/(a*a/(len*len)+b*b/(a*a)+2*b*b/(len*len)/2)
1/SQRT((1+(2*q*(f-f0)/f0)^2)*(1+(2*q*(f1-f0)/f0)^2))*EXP(-pi*f*len*tand/c0)
MIN(MAX(1+0.5*(f-f0)/bw*c1+c2*((f-f0)/bw)^2+c3*((f-f0)/bw)^3,0.2),5)*gain-loss
(c1+c2*(temp-25)+c3*(temp-25)^2)*(1+c4*(f-f0)+0.0001*(f-f0)^2)*SQRT(er)/SQRT(er2)
SQRT(mu0*er*eps0)*c0*1000000*len*2*pi*f/360*MAX(MIN(k,1),0.1)
2*pi*f*1000000000*SQRT(ind*0.000000001*cap*0.000000000001)*q/(1+q*q*(f/f0-f0/f)^2)
ATAN(2*q*(f-f0)/f0)*180/pi+360*len*f*SQRT(er)/c0
(zl*COS(2*pi*len/lam)+z0*SIN(2*pi*len/lam))/(z0*COS(2*pi*len/lam)+zl*SIN(2*pi*len/lam))*z0
(1+ABS((zs-z0)/(zs+z0)))/(1-ABS((zs-z0)/(zs+z0)))*(1+ABS((zl-z0)/(zl+z0)))/(1-ABS((zl-z0)/(zl+z0)))
(er+1)/2+(er-1)/2/SQRT(1+12*h/w)-(er-1)/4.6*t/h/SQRT(w/h)+0.01*(er-1)*(1-w/(w+2*s))^2
z0*(zl+z0*TAN(2*pi*len/lam))/(z0+zl*TAN(2*pi*len/lam))*(1+tand*len/lam)/(1+c3*(temp-25))
SQRT(((c0/(2*a*SQRT(er)))^2+(c0/(2*b*SQRT(er)))^2)*(1+c3*(temp-25)))-f0*(1+bw/2)+MIN(f,f1)
10*LOG10(10^((pin+gain)/10)+10^((pin+gain-loss)/10)+10^((-174+10*LOG10(bw*1000000)+nf)/10))
2*pi*f0*1000000000*ind*0.000000001/(z0*(1+(2*q*(f-f0)/f0)^2))+1/(2*pi*f0*1000000000*cap)
ATAN(2*q*(f-f0)/f0)+ATAN(2*q*(f-f1)/f1)-2*pi*len*f*SQRT((er+1)/2+(er-1)/2/SQRT(1+12*h/w))/c0
c0/(4*f0*SQRT(er))*(1-0.412*h/len*(er+0.3)*(w/h+0.264)/((er-0.258)*(w/h+0.8)))-MAX(t,s)
(c1+c2*u+c3*u^2+c4*u^3)*(1+0.5*(er-1)/(er+1)*(1+12*h/w)^(-0.5))/(1+tc*(temp-20))
rho/SQRT(rho/(pi*f*1000000000*mu0))*len/(2*pi*ri*0.001)+rho/SQRT(rho/(pi*f*1000000000*mu0))*len/(2*pi*ro*0.001)
60/SQRT(er)*LOG(ro/ri)*(1+rho/SQRT(rho/(pi*f*1000000000*mu0))/(4*pi*f*1000000000*mu0*ri*0.001))
MIN(MAX(20*LOG10(ABS((zl-z0)/(zl+z0)))+gain-loss-10*LOG10(1+(2*q*(f-f0)/f0)^2),-60),0)
(er*eps0*w*len/h+er*eps0*pi*len/LOG(1+2*h/t)*2)*1000000000000*(1+c3*(temp-25))/(1+k*x)
""".split("\n")

FUNCS = {"SQRT": "math.sqrt", "LOG": "math.log", "LOG10": "math.log10",
         "EXP": "math.exp", "ABS": "abs", "MIN": "min", "MAX": "max",
         "SIN": "math.sin", "COS": "math.cos", "TAN": "math.tan",
         "ATAN": "math.atan", "ASIN": "math.asin", "ACOS": "math.acos"}


def reference(text, env):
    py = re.sub(r"\b([A-Z][A-Z0-9]*)\(", lambda m: FUNCS[m.group(1)] + "(", text)
    py = py.replace("^", "**")
    value = eval(py, {"math": math, "abs": abs, "min": min, "max": max}, env)
    assert isinstance(value, float) and math.isfinite(value), text
    return value


def main():
    env = {name: float(value) for name, value in NAMES}
    exprs = [e.strip() for e in EXPRESSIONS if e.strip()]
    assert len(set(exprs)) == len(exprs), "duplicate expression"
    out = ["// Written by bench/corpus.py; edit the lists there and run it again.",
           "// Reference values: an independent double-precision evaluation.",
           '#include "corpus.h"', "", "namespace rfsym::bench {", "",
           "const std::vector<Name>& corpusNames() {",
           "  static const std::vector<Name> names = {"]
    out += [f'      {{"{n}", "{v}"}},' for n, v in NAMES]
    out += ["  };", "  return names;", "}", "",
            "const std::vector<Entry>& corpus() {",
            "  static const std::vector<Entry> entries = {"]
    for e in exprs:
        out.append(f'      {{"{e}", {reference(e, env)!r}}},')
    out += ["  };", "  return entries;", "}", "", "}  // namespace rfsym::bench", ""]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus.cpp")
    with open(path, "w") as f:
        f.write("\n".join(out))
    total = sum(len(e) for e in exprs)
    print(f"{len(exprs)} expressions, {total / len(exprs):.1f} bytes on average")


if __name__ == "__main__":
    main()
