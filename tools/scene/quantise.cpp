#include "tools/scene/quantise.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace lumo3d::tools::scene {

namespace {

struct Vec {
    double r = 0, g = 0, b = 0;
};

Vec vec(Colour c) {
    return Vec{static_cast<double>(c.red), static_cast<double>(c.green), static_cast<double>(c.blue)};
}

double distance(const Vec& a, const Vec& b) {
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

std::uint8_t level(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v / 17.0), 0L, 15L));
}

struct Box {
    std::vector<WeightedColour> items;
    double total = 0;
};

Vec mean_of(const std::vector<WeightedColour>& items) {
    Vec sum;
    double weight = 0;
    for (const WeightedColour& w : items) {
        sum.r += w.colour.red * w.weight;
        sum.g += w.colour.green * w.weight;
        sum.b += w.colour.blue * w.weight;
        weight += w.weight;
    }
    if (weight <= 0) {
        return sum;
    }
    return Vec{sum.r / weight, sum.g / weight, sum.b / weight};
}

// The channel of widest spread (weighted by the distance weights), and that spread.
std::pair<int, double> widest(const Box& box) {
    double low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (const WeightedColour& w : box.items) {
        const double c[3] = {static_cast<double>(w.colour.red), static_cast<double>(w.colour.green),
                             static_cast<double>(w.colour.blue)};
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], c[i]);
            high[i] = std::max(high[i], c[i]);
        }
    }
    const double weights[3] = {2, 4, 3};
    int best = 0;
    double spread = -1;
    for (int i = 0; i < 3; ++i) {
        const double s = (high[i] - low[i]) * std::sqrt(weights[i]);
        if (s > spread) {
            spread = s;
            best = i;
        }
    }
    return {best, spread};
}

std::uint8_t channel(const Colour& c, int i) {
    return i == 0 ? c.red : i == 1 ? c.green : c.blue;
}

}  // namespace

PaletteEntry to_levels(Colour c) {
    return PaletteEntry{level(c.red), level(c.green), level(c.blue)};
}

Colour shown_colour(PaletteEntry e) {
    return Colour{static_cast<std::uint8_t>(e.red * 17), static_cast<std::uint8_t>(e.green * 17),
                  static_cast<std::uint8_t>(e.blue * 17)};
}

PaletteChoice choose_palette(Colour background, const std::vector<WeightedColour>& samples,
                             const std::vector<Colour>& pinned) {
    PaletteChoice choice;
    choice.palette[0] = to_levels(background);
    choice.used = 1;
    for (const Colour& c : pinned) {
        const PaletteEntry e = to_levels(c);
        if (choice.used < 16 && std::find(choice.palette.begin(), choice.palette.begin() + choice.used, e) ==
                                    choice.palette.begin() + choice.used) {
            choice.palette[static_cast<std::size_t>(choice.used++)] = e;
        }
    }
    const int fixed = choice.used;  // the background and the pinned colours
    // The samples as 4-bit colours, weights added up: what can be shown at all.
    std::map<std::array<std::uint8_t, 3>, double> distinct;
    for (const WeightedColour& s : samples) {
        const PaletteEntry e = to_levels(s.colour);
        distinct[{e.red, e.green, e.blue}] += s.weight;
    }
    std::vector<WeightedColour> items;
    for (const auto& [key, weight] : distinct) {
        const PaletteEntry e{key[0], key[1], key[2]};
        if (std::find(choice.palette.begin(), choice.palette.begin() + fixed, e) != choice.palette.begin() + fixed) {
            continue;  // the background or a pinned colour shows it already
        }
        items.push_back(WeightedColour{shown_colour(e), weight});
    }
    const int free_entries = 16 - fixed;
    std::vector<Vec> centres;
    if (static_cast<int>(items.size()) <= free_entries) {
        for (const WeightedColour& w : items) {
            centres.push_back(vec(w.colour));
        }
    } else {
        // Median cut: split the box of the largest weighted spread at its weighted median.
        std::vector<Box> boxes{Box{items, 0}};
        while (static_cast<int>(boxes.size()) < free_entries) {
            std::size_t pick = boxes.size();
            double best = 0;
            int axis = 0;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i].items.size() < 2) {
                    continue;
                }
                double weight = 0;
                for (const WeightedColour& w : boxes[i].items) {
                    weight += w.weight;
                }
                const auto [a, spread] = widest(boxes[i]);
                if (spread * std::sqrt(weight) > best) {
                    best = spread * std::sqrt(weight);
                    pick = i;
                    axis = a;
                }
            }
            if (pick == boxes.size()) {
                break;
            }
            std::vector<WeightedColour> all = std::move(boxes[pick].items);
            // Stable, so that colours equal on the axis keep their order and every C++ library
            // (the web build's too) cuts the box in the same place.
            std::stable_sort(all.begin(), all.end(), [axis](const WeightedColour& x, const WeightedColour& y) {
                return channel(x.colour, axis) < channel(y.colour, axis);
            });
            double total = 0;
            for (const WeightedColour& w : all) {
                total += w.weight;
            }
            double running = 0;
            std::size_t cut = 1;
            for (std::size_t i = 0; i + 1 < all.size(); ++i) {
                running += all[i].weight;
                cut = i + 1;
                if (running >= total / 2) {
                    break;
                }
            }
            boxes[pick].items.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
            boxes.push_back(
                Box{std::vector<WeightedColour>(all.begin() + static_cast<std::ptrdiff_t>(cut), all.end()), 0});
        }
        for (const Box& b : boxes) {
            centres.push_back(mean_of(b.items));
        }
        // k-means: each item to its nearest centre, each centre to the mean of its items. The
        // background and the pinned colours are centres that stay: what lies nearest one of them
        // pulls no other.
        std::vector<Vec> fixed_centres;
        for (int i = 0; i < fixed; ++i) {
            fixed_centres.push_back(vec(shown_colour(choice.palette[static_cast<std::size_t>(i)])));
        }
        for (int round = 0; round < 12; ++round) {
            std::vector<std::vector<WeightedColour>> groups(centres.size());
            for (const WeightedColour& w : items) {
                std::size_t nearest = 0;
                double d = std::numeric_limits<double>::max();
                for (std::size_t c = 0; c < centres.size(); ++c) {
                    const double e = distance(vec(w.colour), centres[c]);
                    if (e < d) {
                        d = e;
                        nearest = c;
                    }
                }
                const bool taken = std::any_of(fixed_centres.begin() + 1, fixed_centres.end(),
                                               [&](const Vec& f) { return distance(vec(w.colour), f) < d; });
                if (!taken) {
                    groups[nearest].push_back(w);
                }
            }
            for (std::size_t c = 0; c < centres.size(); ++c) {
                if (!groups[c].empty()) {
                    centres[c] = mean_of(groups[c]);
                }
            }
        }
    }
    for (const Vec& c : centres) {
        const PaletteEntry e{level(c.r), level(c.g), level(c.b)};
        if (std::find(choice.palette.begin(), choice.palette.begin() + choice.used, e) !=
            choice.palette.begin() + choice.used) {
            continue;
        }
        choice.palette[static_cast<std::size_t>(choice.used++)] = e;
    }
    choice.merged_colours = static_cast<int>(items.size()) - (choice.used - fixed);
    return choice;
}

std::vector<std::uint8_t> map_to_palette(const DotPicture& picture, const Palette& palette, int used, bool dither,
                                         bool transparent) {
    const int first = transparent ? 1 : 0;
    std::vector<Vec> entries;
    for (int i = 0; i < used; ++i) {
        entries.push_back(vec(shown_colour(palette[static_cast<std::size_t>(i)])));
    }
    const auto w = static_cast<std::size_t>(picture.width);
    std::vector<Vec> error(w + 2), next(w + 2);
    std::vector<std::uint8_t> out(w * static_cast<std::size_t>(picture.height), 0);
    for (int y = 0; y < picture.height; ++y) {
        std::fill(next.begin(), next.end(), Vec{});
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* p = picture.rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            if (transparent && p[3] < 128) {
                out[static_cast<std::size_t>(y) * w + x] = 0;
                continue;
            }
            Vec want{p[0] + error[x + 1].r, p[1] + error[x + 1].g, p[2] + error[x + 1].b};
            want = Vec{std::clamp(want.r, 0.0, 255.0), std::clamp(want.g, 0.0, 255.0), std::clamp(want.b, 0.0, 255.0)};
            int best = first;
            double d = std::numeric_limits<double>::max();
            for (int i = first; i < used; ++i) {
                const double e = distance(want, entries[static_cast<std::size_t>(i)]);
                if (e < d) {
                    d = e;
                    best = i;
                }
            }
            if (first >= used) {
                best = 0;
            }
            out[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(best);
            if (dither) {
                const Vec& got = entries[static_cast<std::size_t>(best)];
                const Vec e{want.r - got.r, want.g - got.g, want.b - got.b};
                const auto spread = [&](Vec& at, double f) {
                    at.r += e.r * f;
                    at.g += e.g * f;
                    at.b += e.b * f;
                };
                spread(error[x + 2], 7.0 / 16);
                spread(next[x], 3.0 / 16);
                spread(next[x + 1], 5.0 / 16);
                spread(next[x + 2], 1.0 / 16);
            }
        }
        std::swap(error, next);
    }
    return out;
}

std::uint8_t flat_colour_byte(Colour c, const Palette& palette, int used) {
    const Vec want = vec(c);
    int best_a = 0, best_b = 0;
    double best = std::numeric_limits<double>::max();
    for (int a = 0; a < used; ++a) {
        for (int b = a; b < used; ++b) {
            const Vec ca = vec(shown_colour(palette[static_cast<std::size_t>(a)]));
            const Vec cb = vec(shown_colour(palette[static_cast<std::size_t>(b)]));
            const Vec mix{(ca.r + cb.r) / 2, (ca.g + cb.g) / 2, (ca.b + cb.b) / 2};
            // A mix of two dots shows as a pattern: it must earn its place against a plain one.
            const double d = distance(want, mix) + (a == b ? 0 : 0.15 * distance(ca, cb));
            if (d < best) {
                best = d;
                best_a = a;
                best_b = b;
            }
        }
    }
    return static_cast<std::uint8_t>(best_a | (best_b << 4));
}

}  // namespace lumo3d::tools::scene
