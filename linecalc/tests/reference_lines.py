#!/usr/bin/env python3
"""Reference values for the model tests, computed apart from the C++ code.

A plain transcription of the published closed forms: Hammerstad and Jensen
(microstrip, with thickness correction), Kirschning and Jansen (dispersion,
coupled microstrip), Cohn and Wheeler (stripline, coupled stripline).
Run it to print the figures the tests compare against.
"""
from math import atan, exp, isnan, log, pi, sqrt, tanh

C0 = 299792458.0
MU0 = 1.2566370614e-6
ETA0 = 376.73031346958504


def skin_depth(f, rho, mur):
    return sqrt(rho / (f * pi * mur * MU0))


def surface_resistance(f, rho, mur, t):
    """Surface resistance of a conductor of thickness t (current in one skin depth, or all of t)."""
    if rho < 1e-30:
        return 0.0
    t = max(t, 1e-10)
    rs = sqrt(f * pi * mur * MU0 * rho)
    x = rs / rho * t
    return rho / t if x < 1e-12 else rs / (1 - exp(-x))


def k_ratio(k):
    """K(k)/K'(k), Hilberg's approximation."""
    if k <= 0.7071067811865476:
        k4 = (1 - k * k) ** 0.25
        return pi / log(2 * (1 + k4) / (1 - k4))
    s = sqrt(k)
    return log(2 * (1 + s) / (1 - s)) / pi


# --- microstrip ---------------------------------------------------------

def hj_eps(u, er):
    a = 1 + log((u ** 4 + (u / 52) ** 2) / (u ** 4 + 0.432)) / 49 + log(1 + (u / 18.1) ** 3) / 18.7
    b = 0.564 * ((er - 0.9) / (er + 3)) ** 0.053
    return (er + 1) / 2 + (er - 1) / 2 * (1 + 10 / u) ** (-a * b)


def hj_z_air(u):
    f = 6 + (2 * pi - 6) * exp(-(30.666 / u) ** 0.7528)
    return ETA0 / (2 * pi) * log(f / u + sqrt(1 + (2 / u) ** 2))


def kj_dispersion(er, u, fn, e0, z):
    """Kirschning-Jansen: returns (eps(f), Z(f), R17)."""
    p1 = 0.27488 + (0.6315 + 0.525 / (1 + 0.0157 * fn) ** 20) * u - 0.065683 * exp(-8.7513 * u)
    p2 = 0.33622 * (1 - exp(-0.03442 * er))
    p3 = 0.0363 * exp(-4.6 * u) * (1 - exp(-(fn / 38.7) ** 4.97))
    p4 = 1 + 2.751 * (1 - exp(-(er / 15.916) ** 8))
    p = p1 * p2 * ((0.1844 + p3 * p4) * fn) ** 1.5763
    ef = er - (er - e0) / (1 + p)
    r1 = 0.03891 * er ** 1.4
    r2 = 0.267 * u ** 7
    r3 = 4.766 * exp(-3.228 * u ** 0.641)
    r4 = 0.016 + (0.0514 * er) ** 4.524
    r5 = (fn / 28.843) ** 12
    r6 = 22.2 * u ** 1.92
    r7 = 1.206 - 0.3144 * exp(-r1) * (1 - exp(-r2))
    r8 = 1 + 1.275 * (1 - exp(-0.004625 * r3 * er ** 1.674 * (fn / 18.365) ** 2.745))
    r9 = 5.086 * r4 * r5 / (0.3838 + 0.386 * r4) * exp(-r6) / (1 + 1.2992 * r5) \
        * (er - 1) ** 6 / (1 + 10 * (er - 1) ** 6)
    r10 = 0.00044 * er ** 2.136 + 0.0184
    r11 = (fn / 19.47) ** 6 / (1 + 0.0962 * (fn / 19.47) ** 6)
    r12 = 1 / (1 + 0.00245 * u ** 2)
    r13 = 0.9408 * ef ** r8 - 0.9603
    r14 = (0.9408 - r9) * e0 ** r8 - 0.9603
    r15 = 0.707 * r10 * (fn / 12.3) ** 1.097
    r16 = 1 + 0.0503 * er ** 2 * r11 * (1 - exp(-(u / 15) ** 6))
    r17 = r7 * (1 - 1.1241 * r12 / r16 * exp(-0.026 * fn ** 1.15656 - r15))
    return ef, z * (r13 / r14) ** r17, r17


def microstrip(W, H, T, er, f, tand=0.0, rho=1.72e-8, mur=0.999994, rough=0.0, L=0.1):
    u, t = W / H, T / H
    u1 = ur = u
    if t > 1e-100:
        x = sqrt(6.517 * u)
        coth = (exp(2 * x) + 1) / (exp(2 * x) - 1)
        du1 = t / pi * log(1 + 4 * exp(1) / (t * coth ** 2))
        dur = 0.5 * du1 * (1 + 1 / __import__('math').cosh(sqrt(er - 1)))
        u1, ur = u + du1, u + dur
    ee = hj_eps(ur, er)
    z0 = hj_z_air(ur) / sqrt(ee)
    eps = ee * (hj_z_air(u1) / hj_z_air(ur)) ** 2
    eps_static = eps
    ki = exp(-1.2 * (z0 * sqrt(eps) / ETA0) ** 0.7)
    # T = 0: thickness not modelled, the skin-effect resistance of a thick conductor
    rs = surface_resistance(f, rho, mur, T) if T > 0 else (sqrt(f * pi * mur * MU0 * rho) if rho >= 1e-30 else 0.0)
    ac = rs * ki / (z0 * W)
    ad = pi * f * tand / C0
    if er > 1.0000001:
        ad *= er * (eps - 1) / (sqrt(eps) * (er - 1))
    eps *= H / (H - 2 * rough)
    if f > 1:
        eps, z0, _ = kj_dispersion(er, ur, f * H * 1e-6, eps, z0)
    angle = sqrt(eps) * L * 360 * f / C0
    return dict(z0=z0, epsEff=eps, epsEffStatic=eps_static, alphaC=ac, alphaD=ad, angle=angle)


# --- stripline ----------------------------------------------------------

def stripline_symmetric(W, T, b, er, rs, with_loss=True):
    if W / (b - T) >= 0.35:
        cf = 2 * b * log((2 * b - T) / (b - T))
        if T > 1e-20:
            cf -= T * log((b / (b - T)) ** 2 - 1)
        z = ETA0 / 4 * (b - T) / sqrt(er) / (cf / pi + W)
        if not with_loss:
            return z, None
        a = rs * 4 * er * z / (ETA0 ** 2 * (b - T)) * (1 + 2 * W / (b - T) + (b + T) / (pi * (b - T)) * log(2 * b / T - 1))
        return z, a
    x = T / W
    F = 1.0
    if T > 1e-20:
        if x > 1:
            x = W / T
        F = 1 + x / pi * (1 + log(4 * pi / x)) + 0.236 * x ** 1.65
    d0 = F * max(W, T) / 2
    z = ETA0 / (2 * pi) / sqrt(er) * log(4 * b / (pi * d0))
    if not with_loss:
        return z, None
    a = rs / (2 * pi * z * d0) * (0.5 + d0 / b + x / (2 * pi) + log(4 * pi / x) / (2 * pi)
                                   + 0.1947 * x ** 0.65 - 0.0767 * x ** 1.65)
    return z, a


def stripline(W, H, h, T, er, f, tand=0.0, rho=1.72e-8, mur=0.999994, L=0.1):
    rs = surface_resistance(f, rho, mur, T)
    z1, a1 = stripline_symmetric(W, T, 2 * (H - h) - T, er, rs)
    z2, a2 = stripline_symmetric(W, T, 2 * h + T, er, rs)
    z0 = 2 / (1 / z1 + 1 / z2)
    return dict(z0=z0, alphaC=(a1 + a2) / 2, alphaD=pi * f * sqrt(er) * tand / C0,
                angle=sqrt(er) * L * 360 * f / C0)


# --- coupled microstrip (Kirschning-Jansen) ------------------------------

def coupled_microstrip(W, S, H, T, er, f, tand=0.0, rho=1.72e-8, mur=0.999994, L=0.1):
    from math import atan
    if T > 1e-20:
        X = 2 * H if 2 * pi * W > H else 4 * pi * W
        Y = max(X / T, 1)
        dt = 2 * H * T / (S * er)
        dW = T * (1 + log(Y))
        dWe = dW * (1 - 0.5 * exp(-0.3 * dW / dt))
        ue, uo = (W + 0.2 * dWe) / H, (W + 0.5 * dWe + dt) / H
    else:
        ue = uo = W / H
    g = S / H
    fn = f / 1e6 * H
    b = 0.564 * ((er - 0.9) / (er + 3)) ** 0.053
    v = ue * (20 + g * g) / (10 + g * g) + g * exp(-g)
    ae = 1 + log((v ** 4 + (v / 52) ** 2) / (v ** 4 + 0.432)) / 49 + log(1 + (v / 18.1) ** 3) / 18.7
    ee0 = (er + 1) / 2 + (er - 1) / 2 * (1 + 10 / v) ** (-ae * b)
    es = lambda u: hj_eps(u, er)
    zs = lambda u: hj_z_air(u) / sqrt(es(u))
    a0 = 0.7287 * (es(uo) - (er + 1) / 2) * (1 - exp(-0.179 * uo))
    b0 = 0.747 * er / (0.15 + er)
    c0 = b0 - (b0 - 0.207) * exp(-0.414 * uo)
    d0 = 0.593 + 0.694 * exp(-0.562 * uo)
    eo0 = ((er + 1) / 2 + a0 - es(uo)) * exp(-c0 * g ** d0) + es(uo)
    q1 = 0.8695 * ue ** 0.194  # (unused by the quasi-static forms below; Q4 carries 1.739 = 2 * 0.8695)
    q2 = 1 + 0.7519 * g + 0.189 * g ** 2.31
    q3 = 0.1975 + (16.6 + (8.4 / g) ** 6) ** -0.387 + log(g ** 10 / (1 + (g / 3.4) ** 10)) / 241
    q4 = lambda u: 2 * 0.8695 * u ** 0.194 / q2 / (exp(-g) * u ** q3 + (2 - exp(-g)) * u ** -q3)
    ze0 = zs(ue) * sqrt(es(ue) / ee0) / (1 - q4(ue) * zs(ue) * sqrt(es(ue)) / ETA0)
    q5 = 1.794 + 1.14 * log(1 + 0.638 / (g + 0.517 * g ** 2.43))
    q6 = 0.2305 + log(g ** 10 / (1 + (g / 5.8) ** 10)) / 281.3 + log(1 + 0.598 * g ** 1.154) / 5.1
    q7 = (10 + 190 * g * g) / (1 + 82.3 * g ** 3)
    q8 = exp(-6.5 - 0.95 * log(g) - (g / 0.15) ** 5)
    q9 = log(q7) * (q8 + 1 / 16.5)
    q10 = (q2 * q4(uo) - q5 * exp(log(uo) * q6 * uo ** -q9)) / q2
    zo0 = zs(uo) * sqrt(es(uo) / eo0) / (1 - q10 * zs(uo) * sqrt(es(uo)) / ETA0)
    ade = ado = pi * f * tand / C0
    if er > 1.00000001:
        ade *= er * (ee0 - 1) / (sqrt(ee0) * (er - 1))
        ado *= er * (eo0 - 1) / (sqrt(eo0) * (er - 1))
    rs = surface_resistance(f, rho, mur, T)
    K = exp(-1.2 * ((ze0 + zo0) / (2 * ETA0)) ** 0.7)
    ace, aco = K * rs / (W * ze0), K * rs / (W * zo0)
    P1 = lambda u: 0.27488 + (0.6315 + 0.525 / (1 + 0.0157 * fn) ** 20) * u - 0.065683 * exp(-8.7513 * u)
    P2 = 0.33622 * (1 - exp(-0.03442 * er))
    P3 = lambda u: 0.0363 * exp(-4.6 * u) * (1 - exp(-(fn / 38.7) ** 4.97))
    P4 = 1 + 2.751 * (1 - exp(-(er / 15.916) ** 8))
    P5 = 0.334 * exp(-3.3 * (er / 15) ** 3) + 0.746
    P6 = P5 * exp(-(fn / 18) ** 0.368)
    P7 = 1 + 4.069 * P6 * g ** 0.479 * exp(-1.347 * g ** 0.595 - 0.17 * g ** 2.5)
    Fe = P1(ue) * P2 * ((P3(ue) * P4 + 0.1844 * P7) * fn) ** 1.5763
    eee = er - (er - ee0) / (1 + Fe)
    P8 = 0.7168 * (1 + 1.076 / (1 + 0.0576 * (er - 1)))
    P9 = P8 - 0.7913 * (1 - exp(-(fn / 20) ** 1.424)) * atan(2.481 * (er / 8) ** 0.946)
    P10 = 0.242 * (er - 1) ** 0.55
    P11 = 0.6366 * (exp(-0.3401 * fn) - 1) * atan(1.263 * (uo / 3) ** 1.629)
    P12 = P9 + (1 - P9) / (1 + 1.183 * uo ** 1.376)
    P13 = 1.695 * P10 / (0.414 + 1.605 * P10)
    P14 = 0.8928 + 0.1072 * (1 - exp(-0.42 * (fn / 20) ** 3.215))
    P15 = abs(1 - 0.8928 * (1 + P11) * P12 * exp(-P13 * g ** 1.092) / P14)
    Fo = P1(uo) * P2 * ((P3(uo) * P4 + 0.1844) * fn * P15) ** 1.5763
    eeo = er - (er - eo0) / (1 + Fo)
    Q11 = 0.893 * (1 - 0.3 / (1 + 0.7 * (er - 1)))
    Q12 = 2.121 * ((fn / 20) ** 4.91 / (1 + Q11 * (fn / 20) ** 4.91)) * exp(-2.87 * g) * g ** 0.902
    Q13 = 1 + 0.038 * (er / 8) ** 5.1
    Q14 = 1 + 1.203 * (er / 15) ** 4 / (1 + (er / 15) ** 4)
    Q15 = 1.887 * exp(-1.5 * g ** 0.84) * g ** Q14 / (1 + 0.41 * (fn / 15) ** 3 * ue ** (2 / Q13) / (0.125 + ue ** (1.626 / Q13)))
    Q16 = (1 + 9 / (1 + 0.403 * (er - 1) ** 2)) * Q15
    Q17 = 0.394 * (1 - exp(-1.47 * (ue / 7) ** 0.672)) * (1 - exp(-4.25 * (fn / 20) ** 1.87))
    Q18 = 0.61 * (1 - exp(-2.13 * (ue / 8) ** 1.593)) / (1 + 6.544 * g ** 4.17)
    Q19 = 0.21 * g ** 4 / ((1 + 0.18 * g ** 4.9) * (1 + 0.1 * ue * ue) * (1 + (fn / 24) ** 3))
    Q20 = (0.09 + 1 / (1 + 0.1 * (er - 1) ** 2.7)) * Q19
    Q21 = abs(1 - 42.54 * g ** 0.133 * exp(-0.812 * g) * ue ** 2.5 / (1 + 0.033 * ue ** 2.5))
    re = (fn / 28.843) ** 12
    qe = 0.016 + (0.0514 * er * Q21) ** 4.524
    pe = 4.766 * exp(-3.228 * ue ** 0.641)
    de = 5.086 * qe * re / (0.3838 + 0.386 * qe) * exp(-22.2 * ue ** 1.92) / (1 + 1.2992 * re) * (er - 1) ** 6 / (1 + 10 * (er - 1) ** 6)
    Ce = 1 + 1.275 * (1 - exp(-0.004625 * pe * er ** 1.674 * (fn / 18.365) ** 2.745)) - Q12 + Q16 - Q17 + Q18 + Q20
    efe, _, Q0 = kj_dispersion(er, ue, fn, ee0, 1.0)
    ze = ze0 * ((0.9408 * efe ** Ce - 0.9603) / ((0.9408 - de) * ee0 ** Ce - 0.9603)) ** Q0
    _, Zl, _ = kj_dispersion(er, uo, fn, eo0, zo0)
    Q29 = 15.16 / (1 + 0.196 * (er - 1) ** 2)
    Q26 = 30 - 22.2 * ((er - 1) / 13) ** 12 / (1 + 3 * ((er - 1) / 13) ** 12) - Q29
    Q22 = 0.925 * (fn / Q26) ** 1.536 / (1 + 0.3 * (fn / 30) ** 1.536)
    Q27 = 0.4 * g ** 0.84 * (1 + 2.5 * (er - 1) ** 1.5 / (5 + (er - 1) ** 1.5))
    Q23 = 1 + 0.005 * fn * Q27 / ((1 + 0.812 * (fn / 15) ** 1.9) * (1 + 0.025 * uo * uo))
    Q28 = 0.149 * (er - 1) ** 3 / (94.5 + 0.038 * (er - 1) ** 3)
    Q24 = 2.506 * Q28 * uo ** 0.894 * ((1 + 1.3 * uo) * fn / 99.25) ** 4.29 / (3.575 + uo ** 0.894)
    Q25 = (0.3 * fn * fn / (10 + fn * fn)) * (1 + 2.333 * (er - 1) ** 2 / (5 + (er - 1) ** 2))
    zo = Zl + (zo0 * (eeo / eo0) ** Q22 - Q23 * Zl) / (1 + Q24 + (0.46 * g) ** 2.2 * Q25)
    k = sqrt(1) * L * 360 * f / C0
    return dict(zEven=ze, zOdd=zo, epsEffEven=eee, epsEffOdd=eeo, alphaCEven=ace, alphaCOdd=aco,
                alphaDEven=ade, alphaDOdd=ado, angleEven=sqrt(eee) * k, angleOdd=sqrt(eeo) * k,
                zEven0=ze0, zOdd0=zo0, epsEven0=ee0, epsOdd0=eo0)


# --- coupled stripline (Cohn) ---------------------------------------------

def odd_far_weight(S, T):
    if 5 * T <= S:
        return 1.0
    u = S / T - 4
    return 0.0 if u <= 0 else u * u * (3 - 2 * u)


def cohn_coupled(W, S, T, b, er, close_form="mended", w=None):
    """Even and odd impedances of two thick strips centred between planes b apart."""
    zq = ETA0 / 4 / sqrt(er)
    eta = ETA0 / sqrt(er)
    k1 = tanh(pi * W / (2 * b))
    x = pi * (W + S) / (2 * b)
    ke, ko = k1 * tanh(x), k1 / tanh(x)
    ze0, zo0, zinf = zq / k_ratio(ke), zq / k_ratio(ko), zq / k_ratio(k1)
    zt = stripline_symmetric(W, T, b, er, 0.0, False)[0]
    D0 = 2 * log(2)
    if T > 1e-20:
        m = 1 / (1 - T / b)
        E = 2 * m * log(m + 1) - (m - 1) * log(m * m - 1)
    else:
        E = D0
    ze = 1 / (1 / zt - E / D0 * (1 / zinf - 1 / ze0))
    if w is None:
        w = odd_far_weight(S, T)
    yf = 1 / zt - E / D0 * (1 / zinf - 1 / zo0)
    if close_form == "mended":
        if w >= 1:
            zo = 1 / yf
        else:
            # Cohn, close spacing: C'f/eps = E/pi; the gap between the strip faces adds 2T/S.
            # Between 4T and 5T blended (smoothstep in admittance) into the wide-spacing form.
            yc = 1 / zo0 + (1 / zt - 1 / zinf) - 2 / (pi * eta) * (E - D0) + 2 * T / (eta * S)
            zo = 1 / ((1 - w) * yc + w * yf)
    elif 5 * T <= S:
        zo = 1 / yf
    else:
        zo = 1 / (2 / zo0 - 1 / zinf - 1689.8554472680582 * (E - D0) + 0.0053088374587660254 / S)
    return ze, zo


def coupled_stripline(W, S, H, h, T, er, f, tand=0.0, rho=1.72e-8, mur=0.999994, L=0.1, close_form="mended"):
    d = 0.02 * T if T >= 1e-20 else 1e-4 * W
    par = lambda a, b: 2 / (1 / a + 1 / b)
    w = odd_far_weight(S, T) if close_form == "mended" else None  # the receded strips keep this form
    e1, o1 = cohn_coupled(W - d, S + d, T - d, 2 * h + T + d, er, close_form, w)
    e2, o2 = cohn_coupled(W - d, S + d, T - d, 2 * (H - h) - T + d, er, close_form, w)
    e3, o3 = cohn_coupled(W, S, T, 2 * h + T, er, close_form, w)
    e4, o4 = cohn_coupled(W, S, T, 2 * (H - h) - T, er, close_form, w)
    ze, zo = par(e3, e4), par(o3, o4)
    zep, zop = par(e1, e2), par(o1, o2)
    q = surface_resistance(f, rho, mur, T) * sqrt(er) / (d * ETA0)
    ad = f * pi / C0 * tand * sqrt(er)
    ang = sqrt(er) * L * 360 * f / C0
    return dict(zEven=ze, zOdd=zo, alphaCEven=(zep - ze) * q / ze, alphaCOdd=(zop - zo) * q / zo,
                alphaD=ad, angle=ang)


if __name__ == "__main__":
    for args in [(1e-3, 1e-3, 20e-6, 9.8, 1e9), (0.6e-3, 0.635e-3, 0, 9.8, 1e9),
                 (3e-3, 1.6e-3, 35e-6, 4.5, 10e9), (0.2e-3, 1e-3, 5e-6, 2.2, 30e9)]:
        print("microstrip", args, microstrip(*args, tand=2e-4))
    for args in [(1e-3, 2e-3, 1e-3 - 10e-6, 20e-6, 2.2, 1e9), (0.3e-3, 2e-3, 0.5e-3, 20e-6, 4.5, 5e9),
                 (2e-3, 1e-3, 0.49e-3, 20e-6, 9.8, 1e9), (5e-3, 3e-3, 1e-3, 50e-6, 3.38, 2e9)]:
        print("stripline", args, stripline(*args, tand=2e-4))
    for args in [(1e-3, 0.5e-3, 1e-3, 20e-6, 9.8, 1e9), (0.5e-3, 0.2e-3, 0.635e-3, 0, 9.8, 10e9),
                 (2.5e-3, 0.3e-3, 1.6e-3, 35e-6, 4.5, 5e9), (0.3e-3, 1.5e-3, 0.254e-3, 5e-6, 2.2, 0.0)]:
        print("coupled microstrip", args, coupled_microstrip(*args, tand=2e-4))
    for args in [(1e-3, 0.5e-3, 2e-3, 0.99e-3, 20e-6, 2.2, 1e9), (0.5e-3, 0.2e-3, 1.5e-3, 0.4e-3, 17e-6, 4.5, 3e9),
                 (0.8e-3, 0.1e-3, 2e-3, 0.99e-3, 20e-6, 3.0, 1e9), (1e-3, 0.5e-3, 1e-3, 0.5e-3, 0, 9.8, 1e9)]:
        print("coupled stripline", args, coupled_stripline(*args, tand=2e-4))
    print("odd impedance across S = 5T (T = 20 um, W = 1 mm, b = 2 mm, er = 1):")
    for S in [99e-6, 100e-6, 100.001e-6, 101e-6]:
        print("  S", S, "mended", cohn_coupled(1e-3, S, 20e-6, 2e-3, 1.0)[1],
              "as written", cohn_coupled(1e-3, S, 20e-6, 2e-3, 1.0, "as written")[1])
