#!/usr/bin/env python3
"""Reference numbers for the FFT analyzer tests, computed independently of the engine.

Prints the first excitation values of a measurement without start zero time (generator
7141 / 54743 / 259200, amplitude 1, offset 0, four filter sections in series) and the gain of
the filter cascade at 0.1, 0.2 and 0.5 of the sample rate, evaluated from its transfer
function.
"""
import cmath
import math

WT = 1.227184609375
STEP = 0.1963495375

sections = []
for k in (1, 3, 5, 7):
    zeta = math.cos(k * STEP)
    a1 = -2 * math.exp(-zeta * WT) * math.sin(math.sqrt(1 - zeta * zeta) * WT)
    a2 = math.exp(-2 * zeta * WT)
    sections.append([1 + a1 + a2, a1, a2, 0.0, 0.0])

seed = 0
for i in range(4):
    seed = (7141 * seed + 54743) % 259200
    x = seed / 259200 - 0.5
    for s in sections:
        b0, a1, a2, y1, y2 = s
        y = b0 * x - a1 * y1 - a2 * y2
        s[3], s[4] = y, y1
        x = y
    print(f"excitation {i}: seed {seed} value {x!r}")

for f in (0.1, 0.2, 0.5):
    z = cmath.exp(1j * 2 * math.pi * f)
    h = 1
    for b0, a1, a2, _, _ in sections:
        h *= b0 / (1 + a1 / z + a2 / (z * z))
    print(f"cascade gain at {f} fs: {20 * math.log10(abs(h))!r} dB")
