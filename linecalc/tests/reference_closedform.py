#!/usr/bin/env python3
"""Reference values for the coaxial, waveguide, coplanar, coupled coplanar, slotline and
twisted pair model tests, computed apart from the C++ code.

Coax and waveguide from the textbook forms (Pozar), coplanar quasi-static values from the
conformal mapping forms with exact elliptic integrals (AGM), the coplanar dispersion law of
Frankel et al., the slotline curve fits of Janaswamy and Schaubert, Lefferson's twisted pair.
Run it to print the figures the tests compare against.
"""
from math import *
c0=299792458.0; mu0=1.2566370614e-6; eta0=376.73031346958504
def K(k):
    a,b=1.0,sqrt(1-k*k)
    for _ in range(60): a,b=(a+b)/2,sqrt(a*b)
    return pi/(2*a)
def KK_exact(k): return K(k)/K(sqrt(1-k*k))
def KK_hilberg(k):
    # Hilberg's published approximation of K(k)/K'(k)
    if k<=0.7071067811865476:
        k4=(1-k*k)**0.25; return pi/log(2*(1+k4)/(1-k4))
    r=sqrt(k); return log(2*(1+r)/(1-r))/pi
KK=KK_exact
def Rs(f,rho,mur=1): return sqrt(pi*f*mu0*mur*rho)

print("== coax")
for er,d,D in [(2.25,1e-3,3.5e-3),(1.0,2e-3,4.6e-3),(4.0,0.5e-3,5e-3)]:
    Z=eta0/(2*pi)/sqrt(er)*log(D/d)
    f=1e9; rho=1.72e-8; a=d/2;b=D/2; eta=eta0/sqrt(er)
    ac=Rs(f,rho)/(2*eta*log(b/a))*(1/a+1/b)  # Pozar
    ad=pi*f*sqrt(er)/c0*2e-4
    print(er,d,D,"Z=%.9g ac=%.9g ad=%.9g ang(L=0.1)=%.9g"%(Z,ac,ad,sqrt(er)*0.1*360*f/c0))
print("coax synth 50 ohm dOut=3.5mm er=2.25: dIn=%.9g"%(3.5e-3/exp(50*sqrt(2.25)*2*pi/eta0)))
print("coax synth 75 ohm dIn=1mm er=2.25: dOut=%.9g"%(1e-3*exp(75*sqrt(2.25)*2*pi/eta0)))
print("coax TE11 er=1 d+D=2cm: %.9g"%(c0/(pi*0.01)))
print("coax TE11 er=2.25 d=1 D=3.5: %.9g"%(c0/1.5/(pi*(0.5e-3+1.75e-3))))

print("== waveguide")
def wg(a,b,f,er,mur,rho=1.72e-8,tand=0,L=0.1):
    k=2*pi*f*sqrt(er*mur)/c0; beta=sqrt(k*k-(pi/a)**2)
    eta=eta0*sqrt(mur/er)
    ZTE=2*pi*f*mu0*mur/beta   # omega mu / beta
    ac=Rs(f,rho)/(a**3*b*beta*k*eta)*(2*b*pi**2+a**3*k**2)  # Pozar TE10
    ad=k*k*tand/(2*beta)
    fc=c0/sqrt(er*mur)/(2*a)
    return dict(ZTE=ZTE,ac=ac,ad=ad,fc=fc,ang=degrees(beta*L),eps=1-(fc/f)**2,z0=2*b/a*ZTE)
for args in [(22.86e-3,10.16e-3,10e9,1,1),(22.86e-3,10.16e-3,10e9,2.25,1,1.72e-8,1e-3),(10e-3,6e-3,20e9,1,1)]:
    print(args, {k:"%.9g"%v for k,v in wg(*args).items()})
print("WR90 range", c0/2/22.86e-3, c0/22.86e-3, c0/2/10.16e-3)

print("== coplanar quasi-static, T=0")
def cpw(W,G,H,er,back):
    k1=W/(W+2*G); q1=KK(k1)
    if back:
        k3=tanh(pi*W/(4*H))/tanh(pi*(W+2*G)/(4*H)); q3=KK(k3)
        e=(q1+er*q3)/(q1+q3); Z=eta0/2/sqrt(e)/(q1+q3)
    else:
        k3=sinh(pi*W/(4*H))/sinh(pi*(W+2*G)/(4*H)); q3=KK(k3)
        e=1+(er-1)/2*q3/q1; Z=eta0/4/sqrt(e)/q1
    return Z,e
for W,G,H,er in [(1e-3,0.5e-3,1e-3,1.0),(1e-3,0.5e-3,1e-3,4.5),(0.3e-3,0.1e-3,0.635e-3,9.8),(2e-3,0.2e-3,1.5e-3,3.38)]:
    for back in (False,True):
        Z,e=cpw(W,G,H,er,back)
        print(W,G,H,er,back,"Z=%.9g eps=%.9g"%(Z,e))

print("== coplanar full model (dispersion of Frankel et al., thickness correction, Wheeler's rule)")
def srs(f,rho,mur,t):
    if rho<1e-30: return 0.0
    t=max(t,1e-10); r=sqrt(f*pi*mur*mu0*rho); x=r/rho*t
    return rho/t if x<1e-12 else r/(1-exp(-x))
def cpw_line(W,G,H,T,er,f,tand,back):
    k1=W/(W+2*G); q1=KK(k1); b=pi/(4*H)
    if not back:
        k3=sinh(b*W)/sinh(b*(W+2*G)); q3=KK(k3); q=q3*0.5/q1
    else:
        k3=tanh(b*W)/tanh(b*(W+2*G)); q3=KK(k3); q=q3/(q3+q1)
    eq=1+q*(er-1)
    p=log(W/H); u=0.54-0.64*p+0.015*p*p; v=0.43-0.86*p+0.54*p*p
    a=exp(u*log(W/G)+v)
    if er>1:
        fte=c0/(4*H*sqrt(er-1)); F=(fte/f)**1.8
        s=sqrt(eq)+(sqrt(er)-sqrt(eq))/(a*F+1)
    else: s=sqrt(eq)
    D=T/G
    if not back:
        Z=eta0/4/(s*q1); E=er*0.1/(5*G/(G+H)+3.2*D)+1
    else:
        Z=eta0/2/(s*(q1+q3)); E=0.8/((35/er)*sqrt(H/(G*er))*D+H/(H+G))+1
    z0=Z/(E*0.0055*Z*D+1)
    s0=s
    s=s-s*0.16*D/(q1+0.16*D)
    if s0>=1 and s<1: s=1
    A=tand*pi*f/c0
    ad=A*er*(s*s-1)/(s*(er-1)) if er>1 else A*q
    return z0,s,ad
def cpw_full(W,G,H,T,er,f,tand,rho,L,back):
    d=0.025*T
    if d<1e-20: d=5e-7
    zp,_,_=cpw_line(W+d,G-d,H-d if back else H-d/2,T+d,er,f,tand,back)
    z,s,ad=cpw_line(W,G,H,T,er,f,tand,back)
    ac=srs(f,rho,1,T)/(d*eta0)*s*(z-zp)/z
    return dict(z0=z,eps=s*s,ac=ac,ad=ad,ang=s*L*360*f/c0)
for args in [(1e-3,0.5e-3,1e-3,20e-6,4.5,10e9,2e-2,1.72e-8,0.1),(0.3e-3,0.1e-3,0.635e-3,5e-6,9.8,30e9,2e-4,2.4e-8,0.01),(1e-3,0.5e-3,1e-3,0,4.5,1e9,2e-2,1.72e-8,0.1),(1e-3,0.5e-3,1e-3,20e-6,1.0001,1e9,2e-2,1.72e-8,0.1),(1e-3,0.5e-3,1e-3,20e-6,1.0,10e9,2e-2,1.72e-8,0.1)]:
    for back in (False,True):
        print(args,back,{k:"%.9g"%v for k,v in cpw_full(*args,back).items()})

print("== coupled coplanar (conformal mapping with thickness corrections), Hilberg's K/K'")
KK=KK_hilberg
def ccpw_core(W,G,S,H,T,er,back):
    o=T/G; s=S/2; c=s+W; c2=c+G; f=pi/(2*H); k1=c/c2; q=s/c
    Z=sqrt((1-q*q)/(1-q*q*k1*k1))
    if back:
        v=0.5*cosh(f*c2)**2; w=sinh(f*c)**2-v+1; C=sinh(f*s)**2-v+1
        B=sqrt(v*v-w*w); D=sqrt(v*v-C*C)
        F=2*KK(v*(D-B)/(w*D+C*B)); Ge=KK(Z*k1)
        ee=(Ge+F*er)/(Ge+F); ze=eta0/(sqrt(ee)*(Ge+F))
        if T>1e-20: ee=ee-0.3*o*ee/(0.3*o+Ge)
        ze=ze/(o*ze*0.0027*(0.68/(82*o/er**2+1)+1)+1)
        N=0.5*sinh(f*c2)**2; O=sinh(f*c)**2-N; Q=sinh(f*s)**2-N
        P=sqrt(N*N-O*O); R=sqrt(N*N-Q*Q)
        Fo=2*KK(N*(R-P)/(R*O+Q*P)); Go=KK(Z)
        eo=(Go+Fo*er)/(Go+Fo); zo=eta0/(sqrt(eo)*(Go+Fo))
        if T>1e-20: eo=eo-0.7*o*eo/(0.7*o+Go)
    else:
        a=sinh(f*c); x=sinh(f*s); y=sinh(f*c2); r1=a/y; C=(x/a)**2
        ke=r1*sqrt((1-C)/(1-r1*r1*C)); Fe=KK(ke); Ge=KK(Z*k1)
        ee=1+(er-1)*0.5*Fe/Ge; ze=eta0/2/sqrt(ee)/Ge
        if T>1e-20: ee=ee-0.3*o*2*(ee-1)/(Ge+0.3*o)
        ze=ze/(o*ze*0.0027*(0.44/(80*o/er**2+1)+1)+1)
        Kc=a*a+1; Lc=x*x+1; M0=(Kc/Lc)**0.25; M=0.5*(M0-1/M0)
        Nn=sqrt(y*y+1); O=(Lc*Kc)**0.25; Np=0.5*(Nn/O-O/Nn); P=-0.5*(O-1/O)
        e=sqrt((P*P/M**2-1)*(Np*Np/M**2-1)); p=(-1-P*Np/M**2-e)/(Np-P)
        ko=M*(Np*p+1)/(Np+M*M*p); Fo=KK(ko); Go=KK(Z)
        eo=1+(er-1)*1.25*Fo/Go; zo=eta0/2/sqrt(eo)/Go
        if T>1e-20: eo=eo-0.7*o*(eo-1)/(Go+0.7*o)
    A=(G/s+1)*0.333333*o
    zo=zo/(A*zo*0.008*(0.54/(80*A/er**2+1)+1)+1)
    return ze,zo,ee,eo
def ccpw(W,G,S,H,T,er,f,tand,rho,L,back):
    d=0.025*T
    if d<1e-20: d=5e-7
    zep,zop,_,_=ccpw_core(W+d,G-d,S-d,H-d if back else H-d/2,T+d,er,back)
    _,_,eep,eop=ccpw_core(W,G,S,H,T,er*1.01,back)
    ze,zo,ee,eo=ccpw_core(W,G,S,H,T,er,back)
    u=srs(f,rho,1,T)/(d*eta0)
    A=f*pi/c0*tand*100; l=L*360*f/c0
    return dict(ze=ze,zo=zo,ee=ee,eo=eo,ace=sqrt(ee)*u*(ze-zep)/ze,aco=sqrt(eo)*u*(zo-zop)/zo,
                ade=A*(eep-ee)/sqrt(ee),ado=A*(eop-eo)/sqrt(eo),ange=sqrt(ee)*l,ango=sqrt(eo)*l)
for args in [(1e-3,0.5e-3,0.5e-3,1e-3,20e-6,4.5,1e9,2e-2,1.72e-8,0.1),(1e-3,0.5e-3,0.25e-3,1e-3,20e-6,4.5,1e9,2e-2,1.72e-8,0.1),(1e-3,0.25e-3,0.5e-3,1e-3,20e-6,4.5,1e9,2e-2,1.72e-8,0.1),(0.5e-3,0.3e-3,0.2e-3,0.635e-3,0,9.8,5e9,2e-4,2.4e-8,0.02),(1e-3,0.5e-3,0.5e-3,1e-3,0,1.0,1e9,0,1.72e-8,0.1)]:
    for back in (False,True):
        print(args,back,{k:"%.9g"%v for k,v in ccpw(*args,back).items()})

print("== slotline (Janaswamy-Schaubert curve fits, equivalent height, Wheeler's rule)")
def slot_core(W,H,T,er,f):
    dW=0.0
    if T>1e-20: dW=min((T/pi)*(log(4*pi*W/T)+1),0.995*W)
    We=W-dW; il=f/c0; wh=We/H; wl=We*il; hl=H*il
    if hl<0.06:
        hl=0.015*(exp(hl/0.015-4)+3); wh=wl/hl
    if er<=3.8:
        if wl>=0.075:
            lr=1.194-0.24*log(er)-0.621*er**0.835*wl**0.48/(wh+1.344)-0.0617*(1.91-(er+2)/er)*log(hl)
            Z=133+10.34*(er-1.8)**2+13.23*((er-1.722)*wl)**2-684.45*hl*(er+1.35)**2+2.87*(2.96+(er-1.582)**2)*sqrt((wh+2.32*er-0.56)*((32.5-6.67*er)*(100*hl)**2-1))
        else:
            lr=1.045-0.365*log(er)+6.3*wh*er**0.945/(100*wh+238.64)-(0.148-0.0881*(er+0.95)/er)*log(hl)
            Z=60+3.69*sin((er-2.22)*pi/2.36)+133.5*log(10*er)*sqrt(wl)+2.81*(1-0.011*er*(log(er)+4.48))*wh*log(100*hl)+131.1*(1.028-log(er))*sqrt(hl)+12.48*(1+0.18*log(er))*wh/sqrt(max(er-2.06+0.85*wh*wh,0.04))
    elif er<=9.8:
        if wl>=0.075:
            lr=1.05-0.04*er+0.01411*(er-1.421)*log(wh-2.012*(1-0.146*er))+0.111*(1-0.366*er)*sqrt(wl)+0.139*(1+0.52*er*log(14.7-er))*hl*log(hl)
            Z=120.75-3.74*er+50*(atan(2*er)-0.8)*wh**(1.11+0.132*(er-27.7)/(100*hl+5))*log(100*hl+sqrt((100*hl)**2+1))+14.21*(1-0.458*er)*(100*hl+5.1*log(er)-13.1)*(wl+0.33)
        else:
            lr=0.9217-0.277*log(er)+0.0322*wh*sqrt(er/(wh+0.435))-0.01*log(hl)*(4.6-3.65/(er*er*sqrt(wl)*(9.06-100*wl)))
            Z=73.6-2.15*er+(638.9-31.37*er)*wl**0.6+(36.23*sqrt(er*er+41)-225)*wh/(wh+0.876*er-2)+0.51*(er+2.12)*wh*log(100*hl)-0.753*er*hl/sqrt(wl)
    else:
        L=log10(er)
        if wh<0.2:
            lr=0.923-0.448*L+0.2*wh-(0.29*wh+0.047)*log10(100*hl)
            Z=72.62-35.19*L+50*(wh-0.02)*(wh-0.1)/wh+log10(100*wh)*(44.28-19.58*L)-(0.32*L-0.11+wh*(1.07*L+1.44))*(11.4-6.07*L-100*hl)**2
        else:
            lr=0.987-0.483*L+wh*(0.111-0.0022*er)-(0.121+0.094*wh-0.0032*er)*log10(100*hl)
            Z=113.19-53.55*L+1.25*wh*(114.59-51.88*L)+20*(wh-0.2)*(1-wh)-(0.15+0.23*L+wh*(2.07*L-0.79))*(10.25-5*L+wh*(2.1-1.42*L)-100*hl)**2
    return max(Z,0.1),1/lr**2
def slot(W,H,T,er,f,tand,rho,L):
    d=0.025*T
    if d<1e-20: d=5e-7
    zp,_=slot_core(W-d,H-d/2,T+d,er,f)
    # 1 % permittivity step, taken downwards just below a bound of the fits (3.8, 9.8)
    bump=1.01
    for edge in (3.8,9.8):
        if er<=edge and er*1.01>edge: bump=0.99
    _,ep=slot_core(W,H,T,er*bump,f)
    z,e=slot_core(W,H,T,er,f)
    sd=sqrt(rho/(f*pi*mu0))
    ac=(rho/sd)/eta0*sqrt(e)/z*(z-zp)/d
    ad=f*pi/c0*tand*(ep-e)/(bump-1)/sqrt(e)
    fmax=min(c0/2/(sqrt(er)*W), c0/4/(sqrt(er-1)*H) if er>1 else float('inf'))
    return dict(z0=z,eps=e,ac=ac,ad=ad,ang=L*360*sqrt(e)*f/c0,fmax=fmax)
slotcases=[(1e-3,1e-3,20e-6,2.22,30e9),(0.2e-3,1e-3,20e-6,2.22,30e9),(0.2e-3,1e-3,20e-6,3.8,30e9),(1e-3,1e-3,20e-6,6,30e9),
 (0.2e-3,1e-3,20e-6,6,30e9),(0.2e-3,1e-3,20e-6,9.8,30e9),(0.1e-3,0.635e-3,5e-6,12.9,30e9),(0.3e-3,0.635e-3,5e-6,12.9,30e9),
 (0.2e-3,1e-3,20e-6,2.22,1e9),(0.2e-3,1e-3,0,9.8,5e9),(0.5e-3,0.635e-3,20e-6,10.2,2e9)]
slotout=[]
for W,H,T,er,f in slotcases:
    d=slot(W,H,T,er,f,2e-3,1.72e-8,0.01)
    print((W,H,T,er,f),{k:"%.9g"%v for k,v in d.items()})
for er in (3.79,3.8,9.79,9.8):
    print("slot loss near a bound, er", er, "%.9g"%slot(0.2e-3,1e-3,20e-6,er,30e9,2e-3,1.72e-8,0.01)['ad'])
print("slot impedance floor (er 3.8, W 1 mm, H 10 mm, 30 GHz):", slot_core(1e-3,10e-3,0,3.8,30e9)[0])

print("== twisted pair (Lefferson: Z0 = eta0/(pi sqrt(eeff)) acosh(D/d), twist angle, loop resistance of both wires)")
def tp(d,D,twists,er,eenv,f,rho,tand,L):
    th=atan(twists*pi*D); ee=eenv+(0.25+0.0007*th*th)*(er-eenv)
    z=eta0/pi/sqrt(ee)*acosh(D/d)
    sd=sqrt(rho/(f*pi*mu0))
    # current in a ring of one skin depth, or in the whole wire when it is thinner than two skin depths
    area=pi*sd*(d-sd) if d/2>sd else pi*d*d/4
    Rloop=2*rho/area
    ac=Rloop/(2*z)
    ad=pi*f*sqrt(ee)/c0*tand
    return dict(z0=z,eps=ee,ac=ac,ad=ad,ang=f*sqrt(ee)*L*360/c0)
tpcases=[(1e-3,1.5e-3,0,1,1,1e9),(0.5e-3,0.9e-3,0,2.1,1,1e9),(0.5e-3,0.9e-3,50,2.1,1,1e9),(0.4e-3,1.0e-3,200,4,1.5,1e6),(0.1e-3,0.3e-3,20,2.3,1,100)]
for c in tpcases:
    print(c,{k:"%.9g"%v for k,v in tp(*c,1.72e-8,2e-4,0.1).items()})
