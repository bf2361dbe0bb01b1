// The stand-in kit's scene object over the text scene form of README.md.
#include "maxwell.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mx {

// Everything read from one scene file. The initial values stand for entries the file leaves out.
// The getters and camera objects hand out pointers into these strings, so they must not change
// once the scene is in use.
struct Cmaxwell::Scene {
    struct Parameter {
        std::string text;                  // text parameters
        std::vector<unsigned char> bytes;  // the others, in the machine's order
        bool isText = false;
    };
    std::map<std::string, Parameter> parameters;
    std::map<std::string, std::pair<std::string, byte>> paths;
    unsigned int colorSpace = 0;
    bool diffractionEnabled = false;
    double diffractionIntensity = 0;
    double diffractionFrequency = 0;
    std::string aperture;
    std::string obstacle;
    double monitorGamma = 2.2;
    double burn = 0.8;
    std::vector<std::string> cameras;
};

namespace {

// Strips spaces, tabs and carriage returns at both ends and keeps inner ones; a blank string gives
// an empty one.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return std::string();
    }
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Accepts a number only if strtod consumes the whole string: "1.5x" stops at the x and fails.
// errno is cleared first because strtod does not reset it, and a range error such as "1e999" also
// fails. out may be written even on failure.
bool toDouble(const std::string& s, double& out) {
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

bool toUnsigned(const std::string& s, unsigned long max, unsigned long& out) {
    // strtoul would accept a minus sign and wrap the value, turning "-1" into a huge number, so it
    // is refused beforehand.
    if (s.empty() || s[0] == '-') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    out = std::strtoul(s.c_str(), &end, 10);
    // The limit comes on top of the range error: with max 255, "255" passes and "256" fails.
    return errno == 0 && end && *end == '\0' && out <= max;
}

// Copies the value's memory as it is, so getRenderParameter can copy it straight back into a
// caller's variable of the same type.
template <class T>
std::vector<unsigned char> bytesOf(const T& value) {
    std::vector<unsigned char> b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

/// One "<kind> <NAME> = <value>" line into a parameter; false with a reason.
bool parseParameter(const std::string& kind, const std::string& rest, Cmaxwell::Scene& scene,
                    std::string& why) {
    // The first separator splits the entry, so a value may contain another: "A = b = c" gives the
    // name A and the value "b = c".
    const auto eq = rest.find(" = ");
    if (eq == std::string::npos) {
        why = "expected '<name> = <value>'";
        return false;
    }
    const std::string name = trimmed(rest.substr(0, eq));
    // Not trimmed here, so a text keeps extra leading spaces; the numeric kinds trim for
    // themselves.
    const std::string value = rest.substr(eq + 3);
    if (name.empty()) {
        why = "empty parameter name";
        return false;
    }
    Cmaxwell::Scene::Parameter p;
    if (kind == "text") {
        // The added one is the NUL: 4095 bytes of text just fit the limit of 4096.
        // getRenderParameter copies without a check of its own and relies on this.
        if (value.size() + 1 > Cmaxwell::kMaxTextParameterBytes) {
            why = "text parameter " + name + " is longer than " +
                  std::to_string(Cmaxwell::kMaxTextParameterBytes - 1) + " bytes";
            return false;
        }
        // Callers get the text as a C string, which would appear to end at an inner NUL.
        if (value.find('\0') != std::string::npos) {
            why = "text parameter " + name + " holds a NUL byte";
            return false;
        }
        p.isText = true;
        p.text = value;
    } else if (kind == "u8" || kind == "u32") {
        unsigned long v = 0;
        if (!toUnsigned(trimmed(value), kind == "u8" ? 0xFFul : 0xFFFFFFFFul, v)) {
            why = "not a " + kind + " value: " + value;
            return false;
        }
        // The cast picks the stored width, one byte for u8 and the size of unsigned for u32, which
        // the caller's size must match later.
        p.bytes = kind == "u8" ? bytesOf(static_cast<byte>(v)) : bytesOf(static_cast<unsigned>(v));
    } else if (kind == "f32" || kind == "f64") {
        double v = 0;
        if (!toDouble(trimmed(value), v)) {
            why = "not a number: " + value;
            return false;
        }
        p.bytes = kind == "f32" ? bytesOf(static_cast<float>(v)) : bytesOf(v);
    } else if (kind == "f64x2") {
        std::istringstream in(value);
        std::string a, b, extra;
        double x = 0, y = 0;
        // Reading a third token must fail, so "1 2 3" is refused as well as "1".
        if (!(in >> a >> b) || (in >> extra) || !toDouble(a, x) || !toDouble(b, y)) {
            why = "expected two numbers: " + value;
            return false;
        }
        // The two doubles lie back to back in file order, as in a double[2], and are fetched
        // together with size 16.
        p.bytes = bytesOf(x);
        const auto second = bytesOf(y);
        p.bytes.insert(p.bytes.end(), second.begin(), second.end());
    } else {
        why = "unknown entry '" + kind + "'";
        return false;
    }
    // A repeated name replaces the earlier entry, even one of another kind.
    scene.parameters[name] = std::move(p);
    return true;
}

// Takes the word before the first space as the kind and fills the scene from the remainder. On
// failure the scene may be partly changed, so the caller has to discard it.
bool parseLine(const std::string& line, Cmaxwell::Scene& scene, std::string& why) {
    const auto space = line.find(' ');
    const std::string kind = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (kind == "camera") {
        if (rest.empty()) {
            why = "camera without a name";
            return false;
        }
        // The whole remainder is the name, inner spaces included. File order is kept, and it is
        // the order of iteration.
        scene.cameras.push_back(rest);
        return true;
    }
    if (kind == "path") {
        std::istringstream in(rest);
        std::string type, depth;
        unsigned long mode = 0;
        if (!(in >> type >> depth) || !toUnsigned(depth, 0xFF, mode)) {
            why = "expected 'path <type> <bit depth> <path>'";
            return false;
        }
        std::string path;
        // Takes what is left of the line, so a path may hold spaces: "RENDER 16 /out/a b.png"
        // gives type RENDER, depth 16 and path "/out/a b.png". With nothing left, an empty path is
        // stored.
        std::getline(in, path);
        scene.paths[type] = {trimmed(path), static_cast<byte>(mode)};
        return true;
    }
    if (kind == "colorspace") {
        unsigned long v = 0;
        if (!toUnsigned(trimmed(rest), 0xFFFFFFFFul, v)) {
            why = "not a colour space index: " + rest;
            return false;
        }
        scene.colorSpace = static_cast<unsigned>(v);
        return true;
    }
    if (kind == "diffraction") {
        std::istringstream in(rest);
        std::string on, i, f;
        double di = 0, df = 0;
        unsigned long enabled = 0;
        // The first three tokens are required, and the switch must be 0 or 1. Aperture and
        // obstacle are optional single tokens, so they cannot contain spaces.
        if (!(in >> on >> i >> f) || !toUnsigned(on, 1, enabled) || !toDouble(i, di) ||
            !toDouble(f, df)) {
            why = "expected 'diffraction <0|1> <intensity> <frequency> [aperture] [obstacle]'";
            return false;
        }
        in >> scene.aperture >> scene.obstacle;
        scene.diffractionEnabled = enabled != 0;
        scene.diffractionIntensity = di;
        scene.diffractionFrequency = df;
        return true;
    }
    if (kind == "tonemapping") {
        std::istringstream in(rest);
        std::string g, b, extra;
        // Writes directly into the scene. If the second number is bad the first has already been
        // stored, which does not matter because readMXS drops the scene.
        if (!(in >> g >> b) || (in >> extra) || !toDouble(g, scene.monitorGamma) ||
            !toDouble(b, scene.burn)) {
            why = "expected 'tonemapping <monitor gamma> <burn>'";
            return false;
        }
        return true;
    }
    // Other kinds are taken as parameters. An unknown kind without " = " is therefore reported as
    // a malformed entry, not as unknown.
    return parseParameter(kind, rest, scene, why);
}

}  // namespace

// item_ points at a string in the scene's camera list; a null camera gives a null name.
const char* Cmaxwell::Ccamera::getName() const {
    return item_ ? static_cast<const std::string*>(item_)->c_str() : nullptr;
}

Cmaxwell::Ccamera Cmaxwell::Ccamera::Citerator::first(Cmaxwell* scene) {
    scene_ = scene;
    position_ = 0;
    return next();
}

// Past the last camera it returns a null one and leaves the position alone, so further calls stay
// null. The scene is looked up on each call, so iteration also ends after freeScene.
Cmaxwell::Ccamera Cmaxwell::Ccamera::Citerator::next() {
    Ccamera camera;
    if (scene_ && scene_->scene_ && position_ < scene_->scene_->cameras.size()) {
        camera.item_ = &scene_->scene_->cameras[position_++];
    }
    return camera;
}

Cmaxwell::Cmaxwell(ReadCallback callback) : callback_(callback) {}

// Defined here, where Scene is complete, because unique_ptr needs the full type to delete it.
Cmaxwell::~Cmaxwell() = default;

// Drops the old scene first and builds the new one aside, storing it only when all lines have
// parsed. After a failure the object thus holds no scene, and pointers from the earlier one are
// invalid either way.
byte Cmaxwell::readMXS(const char* path, const ReadMxsOptions& options) {
    auto fail = [this](const std::string& message) -> byte {
        // A null callback is allowed. The message text lives only for the duration of the call.
        if (callback_) {
            callback_(0, "readMXS", message.c_str(), nullptr);
        }
        return 0;
    };
    scene_.reset();
    if (!path) {
        return fail("no path");
    }
    if (options.readMode != 0) {
        return fail("unknown read mode " + std::to_string(options.readMode));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(std::string("cannot open ") + path);
    }
    std::string line;
    if (!std::getline(in, line) || trimmed(line) != "MXS 1") {
        return fail("not a scene file (first line is not 'MXS 1')");
    }
    auto scene = std::make_unique<Scene>();
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string t = trimmed(line);
        // A '#' starts a comment only as the first non-blank character; later in a line it is part
        // of the value.
        if (t.empty() || t[0] == '#') {
            continue;
        }
        std::string why;
        if (!parseLine(t, *scene, why)) {
            return fail("line " + std::to_string(number) + ": " + why);
        }
    }
    scene_ = std::move(scene);
    return 1;
}

// Leaves bitDepthMode untouched when it returns null.
const char* Cmaxwell::getPath(const char* type, byte& bitDepthMode) {
    if (!scene_ || !type) {
        return nullptr;
    }
    const auto it = scene_->paths.find(type);
    if (it == scene_->paths.end()) {
        return nullptr;
    }
    bitDepthMode = it->second.second;
    return it->second.first.c_str();
}

byte Cmaxwell::getColorSpace(unsigned int& index) {
    if (!scene_) {
        return 0;
    }
    index = scene_->colorSpace;
    return 1;
}

byte Cmaxwell::getRenderParameter(const char* name, unsigned int size, void* data) {
    if (!scene_ || !name || !data) {
        return 0;
    }
    const auto it = scene_->parameters.find(name);
    if (it == scene_->parameters.end()) {
        return 0;
    }
    const Scene::Parameter& p = it->second;
    // There is no size to check a text against, so the caller's buffer must have room for the
    // longest one allowed.
    if (size == 0) {
        if (!p.isText) {
            return 0;
        }
        // Bounded when the scene was read: at most kMaxTextParameterBytes.
        std::memcpy(data, p.text.c_str(), p.text.size() + 1);
        return 1;
    }
    // The size stands in for a type check: asking for a u8 with size 4 fails and leaves data
    // unwritten.
    if (p.isText || p.bytes.size() != size) {
        return 0;
    }
    std::memcpy(data, p.bytes.data(), size);
    return 1;
}

byte Cmaxwell::getDiffraction(bool& enabled, double& intensity, double& frequency,
                              const char*& aperture, const char*& obstacle) {
    if (!scene_) {
        return 0;
    }
    enabled = scene_->diffractionEnabled;
    intensity = scene_->diffractionIntensity;
    frequency = scene_->diffractionFrequency;
    // Both pointers belong to the scene; a name the file does not give comes back as an empty
    // string, not null.
    aperture = scene_->aperture.c_str();
    obstacle = scene_->obstacle.c_str();
    return 1;
}

byte Cmaxwell::getToneMapping(double& monitorGamma, double& burn) {
    if (!scene_) {
        return 0;
    }
    // Without a tonemapping line these are the defaults, 2.2 and 0.8.
    monitorGamma = scene_->monitorGamma;
    burn = scene_->burn;
    return 1;
}

// Invalidates the names, paths and cameras handed out; the getters then report failure until
// another readMXS succeeds.
void Cmaxwell::freeScene() {
    scene_.reset();
}

}  // namespace mx
