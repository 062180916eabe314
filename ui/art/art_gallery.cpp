#include "ui/art/art_gallery.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "ui/art/art.h"

namespace ArtGallery {

namespace {

constexpr int kColumns = 6;

// "MinusSignTimedBomb" -> "Minus Sign Timed Bomb", so that a long name can wrap.
std::string Spaced(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (i > 0 && std::isupper(static_cast<unsigned char>(name[i])) &&
        std::islower(static_cast<unsigned char>(name[i - 1])))
      out += ' ';
    out += name[i];
  }
  return out;
}

// The labels: the picture's name, with its folder where two folders hold the same name.
std::vector<std::string> Labels(const std::vector<std::string>& keys) {
  std::map<std::string, int> uses;
  auto nameOf = [](const std::string& key) { return key.substr(key.find('/') + 1); };
  for (const auto& key : keys) ++uses[nameOf(key)];
  std::vector<std::string> labels;
  for (const auto& key : keys) {
    std::string name = nameOf(key);
    labels.push_back(uses[name] > 1 ? key.substr(0, key.find('/')) + " " + name : name);
  }
  return labels;
}

}  // namespace

std::vector<Cell> Layout(pf::Renderer& renderer) {
  const std::vector<std::string>& keys = Art::Keys();
  const std::vector<std::string> labels = Labels(keys);
  const float w = static_cast<float>(renderer.width()), h = static_cast<float>(renderer.height());
  const int rows = (static_cast<int>(keys.size()) + kColumns - 1) / kColumns;
  const float cellW = w / kColumns;
  const float cellH = std::min(cellW * 1.2f, h / static_cast<float>(std::max(rows, 1)));
  const float minSize = kMinLabelPixels * std::max(1.f, w / 540.f);
  const float labelH = std::max(cellH * 0.36f, minSize * 2.6f);  // room for two lines
  const float pic = std::min(cellW * 0.8f, cellH - labelH) * 0.9f;

  std::vector<Cell> cells;
  for (size_t i = 0; i < keys.size(); ++i) {
    int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
    Cell c;
    c.key = keys[i];
    c.cell = {cellW * static_cast<float>(col), h - cellH * static_cast<float>(row + 1), cellW, cellH};
    float cx = c.cell.x + cellW / 2;
    c.labelBox = {c.cell.x + cellW * 0.03f, c.cell.y + 1, cellW * 0.94f, labelH - 1};
    float picTop = c.cell.y + cellH - (cellH - labelH - pic) / 2;
    c.picture = {cx - pic / 2, picTop - pic, pic, pic};

    // One line when the name fits, else lines broken between words; smaller text (never below the
    // smallest size) only as a last step.
    c.style.align = pf::TextAlign::Center;
    c.style.valign = pf::TextVAlign::Top;
    c.style.color = {1, 1, 1, 0.92f};
    c.style.size = minSize * 1.1f;
    c.style.wrap = false;
    c.label = labels[i];
    if (renderer.MeasureText(c.label, c.style).x > c.labelBox.width) {
      c.label = Spaced(labels[i]);
      c.style.wrap = true;
      while (c.style.size > minSize) {
        pf::Vec2 size = renderer.MeasureText(c.label, c.style, c.labelBox.width);
        if (size.x <= c.labelBox.width && size.y <= c.labelBox.height) break;
        c.style.size -= 0.5f;
      }
    }
    cells.push_back(std::move(c));
  }
  return cells;
}

void Draw(pf::Renderer& renderer) {
  // The sheet depends only on the screen's size: laid out again when that changes.
  static std::vector<Cell> cells;
  static int width = -1, height = -1;
  if (renderer.width() != width || renderer.height() != height) {
    cells = Layout(renderer);
    width = renderer.width();
    height = renderer.height();
  }
  for (const Cell& c : cells) {
    if (Art::NineSlice(c.key).left > 0) {
      const pf::Rect& p = c.picture;
      Art::DrawNineSlice(renderer, c.key, {p.x - p.width * 0.15f, p.y + p.height * 0.2f, p.width * 1.3f, p.height * 0.6f});
    } else if (auto texture = Art::Texture(c.key)) {
      // A tall or wide picture keeps its shape inside the square.
      const float tw = static_cast<float>(std::max(texture->width(), 1)), th = static_cast<float>(std::max(texture->height(), 1));
      const float scale = std::min(c.picture.width / tw, c.picture.height / th);
      renderer.DrawTexture(*texture, c.picture.Center(), {tw * scale, th * scale}, 0, pf::Color::White());
    }
    renderer.PushClip(c.cell);
    renderer.DrawText(c.label, c.labelBox, c.style);
    renderer.PopClip();
  }
}

}  // namespace ArtGallery
