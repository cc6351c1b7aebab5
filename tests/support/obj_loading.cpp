#include "obj_loading.h"

#include <fstream>

LoadedObj load_obj(const std::string& path, const std::string& material_dir)
{
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;  // a face that is no triangle must show as one
    config.vertex_color = false;
    config.mtl_search_path = material_dir;
    tinyobj::ObjReader reader;
    LoadedObj loaded;
    loaded.ok = reader.ParseFromFile(path, config);
    loaded.warning = reader.Warning();
    loaded.error = reader.Error();
    loaded.attrib = reader.GetAttrib();
    loaded.shapes = reader.GetShapes();
    loaded.materials = reader.GetMaterials();
    return loaded;
}

namespace {

// The object being counted: the last entry, once the first "o" line has been seen.
StreamedObject* current(void* objects)
{
    auto* list = static_cast<std::vector<StreamedObject>*>(objects);
    return list->empty() ? nullptr : &list->back();
}

}  // namespace

std::vector<StreamedObject> stream_objects(const std::string& path)
{
    tinyobj::callback_t callbacks;
    callbacks.object_cb = [](void* objects, const char* name) {
        static_cast<std::vector<StreamedObject>*>(objects)->push_back({name, 0, 0, 0});
    };
    callbacks.vertex_cb = [](void* objects, tinyobj::real_t, tinyobj::real_t, tinyobj::real_t,
                             tinyobj::real_t) {
        if (StreamedObject* object = current(objects)) ++object->vertices;
    };
    callbacks.texcoord_cb = [](void* objects, tinyobj::real_t, tinyobj::real_t, tinyobj::real_t) {
        if (StreamedObject* object = current(objects)) ++object->texcoords;
    };
    callbacks.index_cb = [](void* objects, tinyobj::index_t*, int) {
        if (StreamedObject* object = current(objects)) ++object->faces;
    };
    std::vector<StreamedObject> objects;
    std::ifstream in(path);
    tinyobj::LoadObjWithCallback(in, callbacks, &objects);
    return objects;
}
