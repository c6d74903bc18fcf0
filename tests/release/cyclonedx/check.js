// Holds a release file's bill of materials to the file itself: valid
// CycloneDX 1.6 for the CycloneDX library; the release file's own SHA-256;
// every file it holds and no other, each with its SHA-256; the program
// among them; and the libraries, each a Debian package, the same packages
// of the same versions as the file's THIRD-PARTY text names, or none where
// the file has no such text and none is linked.
//   node tests/release/cyclonedx/check.js SBOM RELEASE_FILE_SHA256 FILES_SUMS PROGRAM
//        THIRD-PARTY|-
// FILES_SUMS is sha256sum's output for the unpacked files, names as the
// file's user finds them; THIRD-PARTY is the file's text, or - where the
// file has none: a .deb leaves it to debian/copyright, so "-" with
// --no-libraries-expected holds the SBOM to no library at all.
'use strict';
const fs = require('node:fs');
const CDX = require('@cyclonedx/cyclonedx-library');

function sorted(list) { return [...list].sort(); }
function same(a, b) { return JSON.stringify(sorted(a)) === JSON.stringify(sorted(b)); }

// The Debian packages a THIRD-PARTY text names: "From Debian's package
// NAME VERSION, source package ...:", wrapped over lines as it may be.
function thirdPartyPackages(text) {
    const joined = text.replace(/\r/g, '').replace(/\n +/g, ' ');
    return [...joined.matchAll(/From Debian's package (\S+) (\S+), source package (\S+) (\S+):/g)]
        .map((m) => `${m[1].replace(/:.*/, '')} ${m[2]}`);
}

// The CycloneDX version every bill of materials of the release is written in.
const cycloneDxVersion = '1.6';

async function main([sbomFile, releaseSha256, sumsFile, program, thirdPartyFile, ...flags]) {
    const faults = [];
    const text = fs.readFileSync(sbomFile, 'utf8');
    const errors = await new CDX.Validation.JsonStrictValidator(cycloneDxVersion).validate(text);
    if (errors !== null) {
        faults.push(`not valid CycloneDX ${cycloneDxVersion}: ${JSON.stringify(errors)}`);
    }
    const bom = JSON.parse(text);
    if (!/^urn:uuid:[0-9a-f-]{36}$/.test(bom.serialNumber || '')) {
        faults.push(`serial number ${bom.serialNumber}`);
    }
    const release = bom.metadata && bom.metadata.component;
    const releaseHash = release && (release.hashes || []).find((h) => h.alg === 'SHA-256');
    if (!releaseHash || releaseHash.content !== releaseSha256) {
        faults.push(`the release file's SHA-256 is ${releaseSha256}, the SBOM says ${releaseHash && releaseHash.content}`);
    }

    const components = bom.components || [];
    const wanted = fs.readFileSync(sumsFile, 'utf8').split('\n').filter(Boolean)
        .map((line) => line.replace(/^([0-9a-f]{64})  (.*)$/, '$2 $1'));
    const files = components.filter((c) => c.type === 'file' || c.type === 'application').map((c) => {
        const hash = (c.hashes || []).find((h) => h.alg === 'SHA-256');
        const path = c.type === 'application'
            ? ((c.properties || []).find((p) => p.name === 'tarvek:path') || {}).value
            : c.name;
        return `${path} ${hash && hash.content}`;
    });
    if (!same(files, wanted)) {
        const missing = wanted.filter((f) => !files.includes(f));
        const extra = files.filter((f) => !wanted.includes(f));
        faults.push(`files: the file holds, and the SBOM lacks: ${missing.join(', ') || 'none'}; ` +
                    `the SBOM names, and the file lacks: ${extra.join(', ') || 'none'}`);
    }
    const applications = components.filter((c) => c.type === 'application');
    const programPath = applications.length === 1 &&
        ((applications[0].properties || []).find((p) => p.name === 'tarvek:path') || {}).value;
    if (programPath !== program) {
        faults.push(`the program is ${program}, the SBOM's application ${programPath || 'none or many'}`);
    }

    const libraries = components.filter((c) => c.type === 'library');
    for (const library of libraries) {
        const purl = `pkg:deb/debian/${library.name}@`;
        if (!(library.purl || '').startsWith(purl) || !library.version ||
            !(library.licenses || []).length) {
            faults.push(`library ${library.name}: no Debian package URL, version or licence`);
        }
        const depends = (bom.dependencies || []).find((d) => d.ref === 'program');
        if (!depends || !(depends.dependsOn || []).includes(library['bom-ref'])) {
            faults.push(`library ${library.name}: the program does not depend on it`);
        }
    }
    const named = libraries.map((l) => `${l.name} ${l.version}`);
    if (thirdPartyFile !== '-') {
        const inText = thirdPartyPackages(fs.readFileSync(thirdPartyFile, 'utf8'));
        if (inText.length === 0 || !same(named, inText)) {
            faults.push(`THIRD-PARTY names ${inText.join(', ') || 'nothing'}; the SBOM ${named.join(', ') || 'nothing'}`);
        }
    } else if (flags.includes('--no-libraries-expected') && named.length) {
        faults.push(`no library is linked, and the SBOM names ${named.join(', ')}`);
    }

    for (const fault of faults) {
        console.log(`${sbomFile}: ${fault}`);
    }
    return faults.length ? 1 : 0;
}

main(process.argv.slice(2)).then((status) => { process.exitCode = status; },
                                 (error) => { console.error(error); process.exitCode = 2; });
