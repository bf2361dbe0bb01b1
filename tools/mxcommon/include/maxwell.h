#pragma once
// A stand-in for the render engine maker's SDK library (libmxcommon): the
// part of its scene object that vornui reads, over a small text form of a
// scene file described in tools/mxcommon/README.md. A site with the real
// library points the build at it (VORNUI_MXCOMMON_LIBRARY and
// VORNUI_MXCOMMON_INCLUDE_DIR) and this one is not built.
//
// A scene object is used by one thread at a time; objects share nothing.
#include <memory>

namespace mx {

typedef unsigned char byte;

/// Reports of the kit while it loads a scene: kind 0 an error, 1 a warning,
/// 2 a note; method is the kit operation, message the text, value unused
/// here. The answer is ignored by this kit.
typedef byte (*ReadCallback)(byte kind, const char* method, const char* message, const void* value);

class Cmaxwell {
public:
    struct ReadMxsOptions {
        unsigned int readMode = 0;  // only 0 (the whole scene) is known
    };

    /// Longest text a text render parameter may hold, its NUL included: a
    /// caller's buffer of this size always takes any text parameter.
    static constexpr unsigned int kMaxTextParameterBytes = 4096;

    class Cpointer {
    public:
        bool isNull() const { return item_ == nullptr; }

    protected:
        const void* item_ = nullptr;
    };

    class Ccamera : public Cpointer {
    public:
        /// The camera's name; owned by the scene, valid until freeScene.
        const char* getName() const;

        class Citerator {
        public:
            Ccamera first(Cmaxwell* scene);
            Ccamera next();

        private:
            Cmaxwell* scene_ = nullptr;
            unsigned long position_ = 0;
        };

    private:
        friend class Citerator;
    };

    explicit Cmaxwell(ReadCallback callback);
    ~Cmaxwell();
    Cmaxwell(const Cmaxwell&) = delete;
    Cmaxwell& operator=(const Cmaxwell&) = delete;

    /// Loads a scene file (path in UTF-8); 1 when loaded, 0 otherwise (the
    /// reason goes to the callback as an error).
    byte readMXS(const char* path, const ReadMxsOptions& options);
    /// The output path of a kind ("RENDER"), owned by the scene (null when
    /// unset), and its bit-depth mode.
    const char* getPath(const char* type, byte& bitDepthMode);
    byte getColorSpace(unsigned int& index);
    /// Copies a render parameter into data: size 0 asks for a text, copied
    /// with its NUL (at most kMaxTextParameterBytes bytes); any other size
    /// must be the parameter's own. Non-zero when copied.
    byte getRenderParameter(const char* name, unsigned int size, void* data);
    byte getDiffraction(bool& enabled, double& intensity, double& frequency, const char*& aperture,
                        const char*& obstacle);
    byte getToneMapping(double& monitorGamma, double& burn);
    /// Releases the loaded scene; the object may load another.
    void freeScene();

    struct Scene;

private:
    ReadCallback callback_;
    std::unique_ptr<Scene> scene_;
};

}  // namespace mx
