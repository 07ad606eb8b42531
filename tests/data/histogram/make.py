#!/usr/bin/python3
# Makes the histogram fixture: three small images and their counts from numpy's bincount,
# computed here, outside the program.
import numpy as np
from PIL import Image
from skimage import data

cam = data.camera()[200:248, 180:244]          # 48 x 64, 8-bit grey
ast = data.astronaut()[100:148, 150:214]       # 48 x 64, colour
Image.fromarray(cam).save('grey8.png')
Image.fromarray(ast).save('colour24.png')
rng = np.random.default_rng(7)
deep = (cam.astype(np.uint16) * 16 + rng.integers(0, 16, cam.shape)).astype(np.uint16)
Image.fromarray(deep).save('grey16.png')
r, g, b = [ast[..., i].astype(np.float64) for i in range(3)]
colour = np.floor((r * 100 + g * 130 + b * 146) / 376 + 0.5).astype(int)
with open('counts.txt', 'w') as f:
    f.write('# numpy bincount of grey8.png, grey16.png (value >> 4) and colour24.png\n')
    f.write('# (intensity floor((100 r + 130 g + 146 b) / 376 + 0.5)), one line each\n')
    for name, v in (('grey8.png', cam.astype(int)), ('grey16.png', deep.astype(int) >> 4), ('colour24.png', colour)):
        c = np.bincount(v.ravel(), minlength=256)
        f.write(name + ' ' + ' '.join(map(str, c)) + '\n')
