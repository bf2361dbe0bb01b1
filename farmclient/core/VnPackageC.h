// C interface to package trees: the same compact text as VnPackage, over plain
// structures, plus an XML variant of the text. Every function accepts null
// arguments and then returns 0 or null without doing anything.
//
// The texts returned by vn_package_compact() and vn_package_xml_compact()
// belong to the library and stay valid until the calling thread next calls
// either of them or vn_package_destroy(); copy them first. Each thread has its
// own such text, so threads may expand and compact at the same time.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

struct _vn_package_pack {
    char* name;  // owned, zero-terminated; null when empty
    int name_len;
    char* value;  // owned, zero-terminated; null when empty
    int value_len;
    struct _vn_package_pack**
        children;  // owned array of exactly count owned nodes; null when empty
    int count;
};

struct _vn_package_pack* vn_package_new(void);
int vn_package_set_name(struct _vn_package_pack* node, const char* text);
int vn_package_set_value(struct _vn_package_pack* node, const char* text);
const char* vn_package_get_name(const struct _vn_package_pack* node);
const char* vn_package_get_value(const struct _vn_package_pack* node);
int vn_package_name_len(const struct _vn_package_pack* node);
int vn_package_value_len(const struct _vn_package_pack* node);
int vn_package_list_len(const struct _vn_package_pack* node);
struct _vn_package_pack* vn_package_list_get(const struct _vn_package_pack* node, int i);
int vn_package_list_push(struct _vn_package_pack* node, struct _vn_package_pack* child);
int vn_package_destroy(struct _vn_package_pack* node);
const char* vn_package_compact(const struct _vn_package_pack* node);
const char* vn_package_xml_compact(const struct _vn_package_pack* node);
struct _vn_package_pack* vn_package_expand(const char* text);
struct _vn_package_pack* vn_package_xml_expand(const char* text);
int vn_package_archive(const struct _vn_package_pack* node, const char* path);
struct _vn_package_pack* vn_package_recover(const char* path);

#ifdef __cplusplus
}
#endif
