/*
 * Parses an OBJ file with tinyobj and gathers the outcome in one struct.
 */
#include "obj_loading.h"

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
    // The getters return references into `reader`, which ends with this function, so the results
    // are copied out.
    loaded.attrib = reader.GetAttrib();
    loaded.shapes = reader.GetShapes();
    loaded.materials = reader.GetMaterials();
    return loaded;
}
