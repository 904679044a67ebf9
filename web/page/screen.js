// The PC's screen on the canvas: each frame the emulator sends is put
// into the canvas pixel for pixel, at the frame's own size (the style
// sheet stretches it to 4:3), and drawn once per display refresh however
// many frames came in between.
export class Screen {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d", { alpha: false });
    this.image = null;
    this.pixels = null; // the last frame: RGB or RGBA bytes
    this.pending = false;
  }

  resize(width, height) {
    this.canvas.width = width;
    this.canvas.height = height;
    this.image = this.context.createImageData(width, height);
    this.pixels = null;
  }

  frame(rgb, rgba) {
    this.pixels = rgba || rgb;
    if (this.pending || !this.image) return;
    this.pending = true;
    requestAnimationFrame(() => this.draw());
  }

  draw() {
    this.pending = false;
    const source = this.pixels;
    if (!source) return;
    const out = this.image.data;
    const step = source.length === out.length ? 4 : 3;
    for (let i = 0, j = 0; j < out.length; i += step, j += 4) {
      out[j] = source[i];
      out[j + 1] = source[i + 1];
      out[j + 2] = source[i + 2];
      out[j + 3] = 255;
    }
    this.context.putImageData(this.image, 0, 0);
  }

  clear() {
    this.pixels = null;
    this.context.fillStyle = "#000";
    this.context.fillRect(0, 0, this.canvas.width, this.canvas.height);
  }
}
