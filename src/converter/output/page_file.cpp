#include "page_file.h"

#include "glb_file.h"
#include "html_page.h"
#include "whole_files.h"

#include <filesystem>

namespace {

// The name of `path` without its folders, as the page shows it.
std::string file_name_of(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

}  // namespace

bool write_glb_file_and_page(tinygltf::Model* model, const std::string& glb_path,
                             const std::string& html_path, Problem* problem)
{
    // The page carries the .glb's bytes, so they are made in memory once, for both files.
    std::string glb;
    if (!glb_bytes(model, &glb))
        return fail(problem, glb_path, 0, "cannot write the file (is the disk full?)");
    const std::string page = html_page(glb, file_name_of(glb_path));
    return write_files_whole(
        {{glb_path, [&glb](std::ostream& stream) { return write_bytes(stream, glb); }},
         {html_path, [&page](std::ostream& stream) { return write_bytes(stream, page); }}},
        problem);
}
