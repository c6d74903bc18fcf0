// Validates each CycloneDX 1.6 JSON document named on the command line
// with the CycloneDX library's strict validator (its own copy of the
// schemas, no network); prints what is wrong with each one that fails.
//   node tests/release/cyclonedx/validate.js FILE.cdx.json...
'use strict';
const fs = require('node:fs');
const CDX = require('@cyclonedx/cyclonedx-library');

async function main(files) {
    const validator = new CDX.Validation.JsonStrictValidator(CDX.Spec.Version.v1dot6);
    let failed = 0;
    for (const file of files) {
        const errors = await validator.validate(fs.readFileSync(file, 'utf8'));
        if (errors === null) {
            console.log(`${file}: valid CycloneDX 1.6`);
            continue;
        }
        failed += 1;
        console.log(`${file}: not valid CycloneDX 1.6:\n${JSON.stringify(errors, null, 2)}`);
    }
    return failed === 0 ? 0 : 1;
}

if (process.argv.length < 3) {
    console.error('usage: validate.js FILE.cdx.json...');
    process.exit(2);
}
main(process.argv.slice(2)).then((status) => { process.exitCode = status; },
                                 (error) => { console.error(error); process.exitCode = 2; });
