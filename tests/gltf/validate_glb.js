// Validates binary glTF files with the Khronos glTF Validator (the package pinned beside this
// script; install it with `npm ci --prefix tests/gltf`).
//   node tests/gltf/validate_glb.js FILE.glb...
// Prints each file's report; the exit status is 0 only when no file has an error or a warning.
'use strict';

const fs = require('fs');
const validator = require('gltf-validator');

// The report of one file, with every message the validator gives (infos and hints as well).
async function validate(path) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(path)), {
        uri: path,
        maxIssues: 0,  // no limit
        externalResourceFunction: (uri) => Promise.reject(new Error(`external resource ${uri}`)),
    });
    return report;
}

async function main(paths) {
    if (paths.length === 0) {
        console.error('usage: node validate_glb.js FILE.glb...');
        return 2;
    }
    console.log(`glTF Validator ${validator.version()}`);
    let failed = 0;
    for (const path of paths) {
        let report;
        try {
            report = await validate(path);
        } catch (error) {
            console.log(`${path}: not validated: ${error}`);
            ++failed;
            continue;
        }
        const issues = report.issues;
        const bad = issues.numErrors > 0 || issues.numWarnings > 0;
        console.log(`${path}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                    `${issues.numInfos} infos, ${issues.numHints} hints`);
        if (bad || issues.messages.length > 0) console.log(JSON.stringify(report, null, 2));
        if (bad) ++failed;
    }
    return failed === 0 ? 0 : 1;
}

main(process.argv.slice(2)).then((status) => { process.exitCode = status; });
